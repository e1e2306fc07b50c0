// A table from item addresses to a number, with constant-time look-up: finds
// selected items in the queues without one search per item.
#pragma once
#include <cstdint>

#include "engine/play_queue.h"

struct ItemTable {
    Item* keys;  // null marks a free slot
    int32_t* values;
    uint32_t mask;  // slot count - 1; the slot count is a power of two >= 2n
};

// Room for n items. False when memory ran out; release it all the same.
bool initItemTable(ItemTable* t, int32_t n);
void releaseItemTable(ItemTable* t);

// Keeps the first value given for an item; null items are never stored.
void insertFirst(ItemTable* t, Item key, int32_t value);

// The item's value, or -1 when it is absent or null.
int32_t lookupItem(const ItemTable* t, Item key);
