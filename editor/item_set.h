// A set of item addresses with constant-time look-up, for matching rows
// against a collected selection.
#pragma once
#include <cstdint>

#include "engine/play_queue.h"

struct ItemSet {
    uintptr_t* slots;  // 0 marks a free slot
    uint32_t mask;     // slot count - 1, a power of two minus one
};

// False when memory ran out; the set is then empty and must still be released.
bool buildItemSet(ItemSet* set, const Item* items, int32_t count);
bool containsItem(const ItemSet* set, Item item);
void releaseItemSet(ItemSet* set);
