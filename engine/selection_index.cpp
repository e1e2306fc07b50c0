#include "engine/selection_index.h"

#include <cstdlib>
#include <cstring>

// Open addressing keyed by item address; capacity a power of two >= 2n.
struct PointerTable {
    Item* keys;
    int32_t* values;
    uint32_t mask;
};

static uint32_t slotOf(const PointerTable* t, Item key) {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32) & t->mask;
}

static bool initTable(PointerTable* t, int32_t n) {
    uint32_t capacity = 16;
    while (capacity < 2u * static_cast<uint32_t>(n)) capacity *= 2;
    t->keys = static_cast<Item*>(std::calloc(capacity, sizeof(Item)));
    t->values = static_cast<int32_t*>(std::malloc(capacity * sizeof(int32_t)));
    t->mask = capacity - 1;
    return t->keys && t->values;
}

static void releaseTable(PointerTable* t) {
    std::free(t->keys);
    std::free(t->values);
}

// Keeps the first value for a key; null keys are never stored.
static void insertFirst(PointerTable* t, Item key, int32_t value) {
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

static int32_t lookup(const PointerTable* t, Item key) {
    if (!key) return -1;
    for (uint32_t s = slotOf(t, key);; s = (s + 1) & t->mask) {
        if (t->keys[s] == key) return t->values[s];
        if (!t->keys[s]) return -1;
    }
}

bool buildSelectionIndex(SelectionIndex* index, PlayQueue* queues, int32_t first, int32_t last, Item* selected,
                         int32_t n) {
    std::memset(index, 0, sizeof *index);
    index->selectedCount = n;
    index->found = static_cast<FoundItem*>(std::malloc(sizeof(FoundItem) * static_cast<size_t>(n)));
    for (int q = 0; q < 2; ++q) index->taken[q] = static_cast<uint8_t*>(std::calloc(count(&queues[q]) + 1, 1));
    PointerTable table = {nullptr, nullptr, 0};
    bool ok = index->found && index->taken[0] && index->taken[1] && initTable(&table, n);
    if (ok) {
        for (int32_t j = 0; j < n; ++j) {
            index->found[j] = FoundItem{-1, -1};
            insertFirst(&table, selected[j], j);
        }
        for (int32_t q = first; q <= last; ++q) {
            Item* e = entries(&queues[q]);
            for (int32_t i = 0; i < count(&queues[q]); ++i) {
                int32_t j = lookup(&table, e[i]);
                if (j < 0 || index->found[j].queue >= 0) continue;
                index->found[j] = FoundItem{q, i};
                index->taken[q][i] = 1;
            }
        }
    }
    releaseTable(&table);
    if (!ok) releaseSelectionIndex(index);
    return ok;
}

void releaseSelectionIndex(SelectionIndex* index) {
    std::free(index->found);
    std::free(index->taken[0]);
    std::free(index->taken[1]);
    std::memset(index, 0, sizeof *index);
}

bool initTakenCounter(TakenCounter* c, int32_t size) {
    c->size = size;
    c->tree = static_cast<int32_t*>(std::calloc(static_cast<size_t>(size) + 1, sizeof(int32_t)));
    return c->tree != nullptr;
}

void markTaken(TakenCounter* c, int32_t position) {
    for (int32_t i = position + 1; i <= c->size; i += i & -i) ++c->tree[i];
}

int32_t takenBefore(const TakenCounter* c, int32_t position) {
    int32_t sum = 0;
    for (int32_t i = position; i > 0; i -= i & -i) sum += c->tree[i];
    return sum;
}

void releaseTakenCounter(TakenCounter* c) {
    std::free(c->tree);
    c->tree = nullptr;
}
