// A table from item addresses to a number, with constant-time look-up: finds
// selected items in the queues without one search per item. When the table
// is too big for the cache, a compact filter in front of it answers most
// look-ups of absent items without touching the table.
#pragma once
#include <cstdint>

#include "engine/play_queue.h"

struct ItemTable {
    Item* keys;  // null marks a free slot; apart from the values, so misses touch less memory
    int32_t* values;
    uint32_t mask;      // slot count - 1: a power of two >= 2n, or >= 1.25n with a filter
    uint32_t* filter;   // two words per block, four bits per item; null for small tables
    uint32_t blocks;
};

// Room for n items. False when memory ran out; release it all the same.
bool initItemTable(ItemTable* t, int32_t n);
void releaseItemTable(ItemTable* t);

// Keeps the first value given for an item; null items are never stored.
void insertFirst(ItemTable* t, Item key, int32_t value);

// The item's value, or -1 when it is absent or null.
int32_t lookupItem(const ItemTable* t, Item key);

// lookupItem for keys[0..n), into values[0..n). The filter answers for
// all of them first, so its cache misses overlap; only the keys it lets
// through go on to the table. Meant for batches of a few hundred keys.
void lookupItems(const ItemTable* t, const Item* keys, int32_t n, int32_t* values);

// False only when the item is surely absent; true for every stored item and
// for a few absent ones. Always true without a filter.
bool mayHold(const ItemTable* t, Item key);
