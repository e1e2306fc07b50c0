#include "engine/selection_index.h"

#include "engine/item_table.h"

#include <cstdlib>
#include <cstring>

bool buildSelectionIndex(SelectionIndex* index, PlayQueue* queues, int32_t first, int32_t last, Item* selected,
                         int32_t n) {
    std::memset(index, 0, sizeof *index);
    index->selectedCount = n;
    index->found = static_cast<FoundItem*>(std::malloc(sizeof(FoundItem) * static_cast<size_t>(n)));
    for (int q = 0; q < 2; ++q) index->taken[q] = static_cast<uint8_t*>(std::calloc(count(&queues[q]) + 1, 1));
    ItemTable table = {nullptr, nullptr, 0};
    bool ok = index->found && index->taken[0] && index->taken[1] && initItemTable(&table, n);
    if (ok) {
        for (int32_t j = 0; j < n; ++j) {
            index->found[j] = FoundItem{-1, -1};
            insertFirst(&table, selected[j], j);
        }
        for (int32_t q = first; q <= last; ++q) {
            Item* e = entries(&queues[q]);
            for (int32_t i = 0; i < count(&queues[q]); ++i) {
                int32_t j = lookupItem(&table, e[i]);
                if (j < 0 || index->found[j].queue >= 0) continue;
                index->found[j] = FoundItem{q, i};
                index->taken[q][i] = 1;
            }
        }
    }
    releaseItemTable(&table);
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

int32_t carrySelection(const Item* oldRows, const uint8_t* oldSelected, int32_t oldCount, const Item* newRows,
                       int32_t newCount, uint8_t* wanted) {
    int32_t selected = 0;
    for (int32_t r = 0; r < oldCount; ++r) selected += oldSelected[r] != 0;
    ItemTable set = {nullptr, nullptr, 0};
    if (!initItemTable(&set, selected)) {
        releaseItemTable(&set);
        return -1;
    }
    for (int32_t r = 0; r < oldCount; ++r)
        if (oldSelected[r]) insertFirst(&set, oldRows[r], r);
    int32_t chosen = 0;
    for (int32_t r = 0; r < newCount; ++r) {
        wanted[r] = lookupItem(&set, newRows[r]) >= 0;
        chosen += wanted[r];
    }
    releaseItemTable(&set);
    return chosen;
}
