/*
 * A hash set of addresses with linear probing, filled once from an array and then only queried
 * until released.
 */
#include "editor/item_set.h"

#include <cstdlib>

static uint32_t slotOf(uintptr_t key, uint32_t mask) {
    // Drops the low three bits, which are zero in addresses aligned to eight bytes.
    return (uint32_t)((key >> 3) * 2654435761u) & mask;
}

bool buildItemSet(ItemSet* set, const Item* items, int32_t count) {
    // 8 items get 16 slots and 9 get 32. The free slots are what ends the probe loops.
    uint32_t slots = 16;
    while (slots < (uint32_t)count * 2u) slots *= 2;  // at most half full
    set->mask = slots - 1;
    set->slots = static_cast<uintptr_t*>(std::calloc(slots, sizeof(uintptr_t)));
    if (!set->slots) {
        set->mask = 0;
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        uintptr_t key = (uintptr_t)items[i];
        // Zero marks a free slot, so a null item cannot be stored.
        if (!key) continue;
        uint32_t s = slotOf(key, set->mask);
        while (set->slots[s] && set->slots[s] != key) s = (s + 1) & set->mask;
        // A duplicate lands on its own earlier slot.
        set->slots[s] = key;
    }
    return true;
}

bool containsItem(const ItemSet* set, Item item) {
    uintptr_t key = (uintptr_t)item;
    if (!set->slots || !key) return false;
    for (uint32_t s = slotOf(key, set->mask); set->slots[s]; s = (s + 1) & set->mask)
        if (set->slots[s] == key) return true;
    return false;
}

void releaseItemSet(ItemSet* set) {
    std::free(set->slots);
    set->slots = nullptr;
}
