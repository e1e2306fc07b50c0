#include "engine/item_table.h"

#include <cstdlib>

// Tables with fewer slots stay in the cache: a filter would only add work.
static const uint32_t kFilterFromSlots = 8192;
static const uint32_t kItemsPerBlock = 4;  // 16 filter bits per item

static uint64_t hashOf(Item key) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
}

static uint32_t slotOf(const ItemTable* t, uint64_t h) { return static_cast<uint32_t>(h >> 32) & t->mask; }

// The block comes from the top of the high half, the four bits from the
// top of the low half: mostly apart from the bits that pick the slot.
struct FilterBits {
    uint32_t word;  // index of the block's first word
    uint32_t bits[2];
};

static FilterBits filterBits(const ItemTable* t, uint64_t h) {
    uint32_t high = static_cast<uint32_t>(h >> 32), low = static_cast<uint32_t>(h);
    uint32_t block = static_cast<uint32_t>((static_cast<uint64_t>(high) * t->blocks) >> 32);
    uint32_t first = (1u << (low >> 27)) | (1u << ((low >> 22) & 31));
    uint32_t second = (1u << ((low >> 17) & 31)) | (1u << ((low >> 12) & 31));
    return {2 * block, {first, second}};
}

bool initItemTable(ItemTable* t, int32_t n) {
    uint32_t capacity = 16, wanted = 2u * static_cast<uint32_t>(n);
    while (capacity < wanted) capacity *= 2;
    bool filtered = capacity >= kFilterFromSlots;
    // Behind the filter only the items found probe, so the table can be
    // fuller (at most four fifths) and take half the cache.
    if (filtered && capacity / 2 >= wanted / 2 + wanted / 8) capacity /= 2;
    *t = ItemTable{nullptr, nullptr, capacity - 1, nullptr, 0};
    t->keys = static_cast<Item*>(std::calloc(capacity, sizeof(Item)));
    t->values = static_cast<int32_t*>(std::malloc(capacity * sizeof(int32_t)));
    if (filtered) {
        t->blocks = (static_cast<uint32_t>(n) + kItemsPerBlock - 1) / kItemsPerBlock;
        t->filter = static_cast<uint32_t*>(std::calloc(2 * static_cast<size_t>(t->blocks), sizeof(uint32_t)));
        if (!t->filter) t->blocks = 0;
    }
    return t->keys && t->values && (!filtered || t->filter);
}

void releaseItemTable(ItemTable* t) {
    std::free(t->keys);
    std::free(t->values);
    std::free(t->filter);
    *t = ItemTable{nullptr, nullptr, 0, nullptr, 0};
}

void insertFirst(ItemTable* t, Item key, int32_t value) {
    if (!key) return;
    uint64_t h = hashOf(key);
    for (uint32_t s = slotOf(t, h);; s = (s + 1) & t->mask) {
        if (t->keys[s] == key) return;
        if (!t->keys[s]) {
            t->keys[s] = key;
            t->values[s] = value;
            break;
        }
    }
    if (!t->filter) return;
    FilterBits f = filterBits(t, h);
    t->filter[f.word] |= f.bits[0];
    t->filter[f.word + 1] |= f.bits[1];
}

static bool filterPasses(const ItemTable* t, uint64_t h) {
    if (!t->filter) return true;
    FilterBits f = filterBits(t, h);
    return ((t->filter[f.word] & f.bits[0]) == f.bits[0]) & ((t->filter[f.word + 1] & f.bits[1]) == f.bits[1]);
}

static int32_t probe(const ItemTable* t, Item key, uint64_t h) {
    for (uint32_t s = slotOf(t, h);; s = (s + 1) & t->mask) {
        if (t->keys[s] == key) return t->values[s];
        if (!t->keys[s]) return -1;
    }
}

int32_t lookupItem(const ItemTable* t, Item key) {
    if (!key || !t->keys) return -1;
    uint64_t h = hashOf(key);
    return filterPasses(t, h) ? probe(t, key, h) : -1;
}

void lookupItems(const ItemTable* t, const Item* keys, int32_t n, int32_t* values) {
    if (!t->filter || !t->keys) {  // a small table: nothing to overlap
        for (int32_t k = 0; k < n; ++k) values[k] = lookupItem(t, keys[k]);
        return;
    }
    for (int32_t k = 0; k < n; ++k) values[k] = (keys[k] != nullptr) & filterPasses(t, hashOf(keys[k]));
    for (int32_t k = 0; k < n; ++k) values[k] = values[k] ? probe(t, keys[k], hashOf(keys[k])) : -1;
}

bool mayHold(const ItemTable* t, Item key) { return key && t->keys && filterPasses(t, hashOf(key)); }
