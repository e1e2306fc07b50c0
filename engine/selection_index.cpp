/*
 * Matches a selection of items against the play queues in one pass, so that no item needs a search
 * of its own. buildSelectionIndex puts the selection in a lookup table, walks the queues once and
 * notes each item's first place. The QueueFront functions then follow one queue's marks as entries
 * go, keeping its first three open places at hand. carrySelection uses the same kind of table to
 * move a list's selection to changed rows.
 */
#include "engine/selection_index.h"

#include "engine/item_table.h"

#include <cstdlib>
#include <cstring>

bool buildSelectionIndex(SelectionIndex* index, PlayQueue* queues, int32_t first, int32_t last, Item* selected,
                         int32_t n) {
    // Zeroed before the first allocation, so that on failure releaseSelectionIndex frees only real
    // blocks or nulls.
    std::memset(index, 0, sizeof *index);
    index->selectedCount = n;
    index->found = static_cast<FoundItem*>(std::malloc(sizeof(FoundItem) * static_cast<size_t>(n)));
    // One byte more than the queue holds, so an empty queue asks for a block too. A queue outside
    // first..last keeps all its bytes at kEntryStays.
    for (int q = 0; q < 2; ++q) index->taken[q] = static_cast<uint8_t*>(std::calloc(count(&queues[q]) + 1, 1));
    ItemTable table = {};
    bool ok = index->found && index->taken[0] && index->taken[1] && initItemTable(&table, n);
    if (ok) {
        for (int32_t j = 0; j < n; ++j) {
            index->found[j] = FoundItem{-1, -1};
            insertFirst(&table, selected[j], j);
        }
        for (int32_t q = first; q <= last; ++q) {
            const Item* e = entries(&queues[q]);
            uint8_t* taken = index->taken[q];
            int32_t size = count(&queues[q]);
            for (int32_t i = 0; i < size; ++i) {
                int32_t j = lookupItem(&table, e[i]);
                // Not selected, or a later place of an item already found: the mark stays
                // kEntryStays.
                if (j < 0 || index->found[j].queue >= 0) continue;
                index->found[j] = FoundItem{q, i};
                taken[i] = kEntryGoes;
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

// The first entry from `from` on that is not gone, or size.
static int32_t nextOpen(const QueueFront* f, int32_t from) {
    while (from < f->size && f->marks[from] == kEntryGone) ++from;
    return from;
}

void initQueueFront(QueueFront* f, uint8_t* marks, int32_t size) {
    f->marks = marks;
    f->size = size;
    // With two open entries in a queue of size 2, at becomes 0, 1, 2: the missing third is the
    // size itself.
    int32_t p = nextOpen(f, 0);
    for (int32_t& at : f->at) {
        at = p;
        if (p < size) p = nextOpen(f, p + 1);
    }
}

int32_t takeAtTurn(QueueFront* f, int32_t position) {
    f->marks[position] = kEntryGone;
    int32_t rank = 0;
    while (rank < 3 && f->at[rank] != position) ++rank;
    if (rank == 3) return 3;
    int32_t last = f->at[2];
    for (int32_t k = rank; k < 2; ++k) f->at[k] = f->at[k + 1];
    // With at = 0, 1, 2 in a queue of 5, taking position 1 returns 1 and leaves 0, 2, 3.
    f->at[2] = last < f->size ? nextOpen(f, last + 1) : f->size;
    return rank;
}

int32_t carrySelection(const Item* oldRows, const uint8_t* oldSelected, int32_t oldCount, const Item* newRows,
                       int32_t newCount, uint8_t* wanted) {
    int32_t selected = 0;
    for (int32_t r = 0; r < oldCount; ++r) selected += oldSelected[r] != 0;
    ItemTable set = {};
    if (!initItemTable(&set, selected)) {
        releaseItemTable(&set);
        return -1;
    }
    for (int32_t r = 0; r < oldCount; ++r)
        if (oldSelected[r]) insertFirst(&set, oldRows[r], r);
    int32_t chosen = 0;
    for (int32_t r = 0; r < newCount; ++r) {
        // Two new rows showing one item are both wanted, so the result can exceed the old number
        // of selected rows.
        wanted[r] = lookupItem(&set, newRows[r]) >= 0;
        chosen += wanted[r];
    }
    releaseItemTable(&set);
    return chosen;
}
