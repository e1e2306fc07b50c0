// Where each selected item stands in the queues, found in one pass over the
// queues instead of one search per item.
#pragma once
#include <cstdint>

#include "engine/play_queue.h"

struct FoundItem {
    int32_t queue;  // -1: in none of the queues searched, or listed before
    int32_t index;  // in that queue before the command
};

struct SelectionIndex {
    FoundItem* found;   // one per selected item, in selection order
    uint8_t* taken[2];  // per queue entry: 1 when a selected item stands there
    int32_t selectedCount;
};

// Searches queues[first..last] in that order; a pointer counts at its first
// place. False when memory ran out (nothing to release then).
bool buildSelectionIndex(SelectionIndex* index, PlayQueue* queues, int32_t first, int32_t last, Item* selected,
                         int32_t count);
void releaseSelectionIndex(SelectionIndex* index);

// Counts entries taken so far before a position of one queue (Fenwick tree),
// so an item's index at its turn follows from its index before the command.
struct TakenCounter {
    int32_t* tree;
    int32_t size;
};

bool initTakenCounter(TakenCounter* c, int32_t size);
void markTaken(TakenCounter* c, int32_t position);
int32_t takenBefore(const TakenCounter* c, int32_t position);
void releaseTakenCounter(TakenCounter* c);

// The selection of a list whose rows changed: wanted[r] is 1 for each new
// row that shows an item one of the old selected rows showed, so the
// selection stays on the items, not on the row numbers. Items are only
// compared, never read. Returns the number of rows wanted, -1 when memory
// ran out (wanted is then left as it was).
int32_t carrySelection(const Item* oldRows, const uint8_t* oldSelected, int32_t oldCount, const Item* newRows,
                       int32_t newCount, uint8_t* wanted);
