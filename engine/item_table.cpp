/*
 * Open addressing with linear probing: insert and look-up both start at the slot hashed from the
 * address and walk forward, wrapping, to the key or the first free slot.
 */
#include "engine/item_table.h"

#include <cstdlib>

static uint32_t slotOf(const ItemTable* t, Item key) {
    // Aligned addresses share their low bits, so the slot comes from the product's high half.
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32) & t->mask;
}

bool initItemTable(ItemTable* t, int32_t n) {
    // With n items at least half the slots stay free, which ends every probe: n = 9 gives 32
    // slots.
    uint32_t capacity = 16;
    while (capacity < 2u * static_cast<uint32_t>(n)) capacity *= 2;
    t->keys = static_cast<Item*>(std::calloc(capacity, sizeof(Item)));
    t->values = static_cast<int32_t*>(std::malloc(capacity * sizeof(int32_t)));
    t->mask = capacity - 1;
    return t->keys && t->values;
}

void releaseItemTable(ItemTable* t) {
    std::free(t->keys);
    std::free(t->values);
    *t = ItemTable{nullptr, nullptr, 0};
}

void insertFirst(ItemTable* t, Item key, int32_t value) {
    if (!key) return;
    for (uint32_t s = slotOf(t, key);; s = (s + 1) & t->mask) {
        if (t->keys[s] == key) return;
        if (!t->keys[s]) {
            t->keys[s] = key;
            t->values[s] = value;
            return;
        }
    }
}

int32_t lookupItem(const ItemTable* t, Item key) {
    if (!key || !t->keys) return -1;
    for (uint32_t s = slotOf(t, key);; s = (s + 1) & t->mask) {
        if (t->keys[s] == key) return t->values[s];
        if (!t->keys[s]) return -1;
    }
}
