// Where each selected item stands in the queues, found in one pass over the
// queues instead of one search per item.
#pragma once
#include <cstdint>

#include "engine/play_queue.h"

// The marks in SelectionIndex::taken while the items are treated in turn.
enum EntryMark : uint8_t { kEntryStays = 0, kEntryGoes = 1, kEntryGone = 2 };

struct FoundItem {
    int32_t queue;  // -1: in none of the queues searched, or listed before
    int32_t index;  // in that queue before the command
};

struct SelectionIndex {
    FoundItem* found;   // one per selected item, in selection order
    uint8_t* taken[2];  // per queue entry: kEntryGoes where a selected item stands
    int32_t selectedCount;
};

// Searches queues[first..last] in that order; a pointer counts at its first
// place. False when memory ran out (nothing to release then).
bool buildSelectionIndex(SelectionIndex* index, PlayQueue* queues, int32_t first, int32_t last, Item* selected,
                         int32_t count);
void releaseSelectionIndex(SelectionIndex* index);

// The first three entries of one queue not gone yet. The rules only ask
// whether an item's index at its turn is 0, 1 or 2: its rank among these.
// They only move toward the end, so a whole command walks each queue once.
struct QueueFront {
    uint8_t* marks;
    int32_t size;
    int32_t at[3];  // size for each one missing
};

void initQueueFront(QueueFront* f, uint8_t* marks, int32_t size);

// Marks the entry at `position` (not gone yet) gone and returns its index at
// its turn: 0, 1, 2, or 3 for any index from 3 on.
int32_t takeAtTurn(QueueFront* f, int32_t position);

// The selection of a list whose rows changed: wanted[r] is 1 for each new
// row that shows an item one of the old selected rows showed, so the
// selection stays on the items, not on the row numbers. Items are only
// compared, never read. Returns the number of rows wanted, -1 when memory
// ran out (wanted is then left as it was).
int32_t carrySelection(const Item* oldRows, const uint8_t* oldSelected, int32_t oldCount, const Item* newRows,
                       int32_t newCount, uint8_t* wanted);
