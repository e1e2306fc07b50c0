// A queue of items: owned, malloc'ed, NUL-terminated paths identified by
// their address. Look-ups answer null or -1 instead of failing, and callers
// rely on that rather than checking bounds.
#pragma once
#include <cstdint>

#include "engine/grow_buffer.h"

using Item = char*;
using ReleaseItemFn = void (*)(Item);

struct PlayQueue {
    GrowBuffer buffer;  // Item pointers
};

void initQueue(PlayQueue* q);
int32_t count(const PlayQueue* q);
Item* entries(PlayQueue* q);                          // null when empty
Item get(const PlayQueue* q, int32_t index);          // null when out of range
int32_t find(const PlayQueue* q, const char* item);   // -1 when null or absent
Item append(PlayQueue* q, Item item);                 // null when memory ran out
bool insertAt(PlayQueue* q, int32_t index, Item item);  // index clamped to 0..count
void removeAt(PlayQueue* q, int32_t index, bool freeItem, ReleaseItemFn release = nullptr);
void clear(PlayQueue* q, bool freeItems, ReleaseItemFn release = nullptr);

// Moves the entry at `from` to index `to`, the entries between shifting by
// one; needs no memory. Nothing when either index is out of range.
void moveEntry(PlayQueue* q, int32_t from, int32_t to);

// Sets the count to n entries, keeping the first min(n, count); the caller
// fills any new ones. False when memory ran out (queue unchanged).
bool setCount(PlayQueue* q, int32_t n);

// A malloc'ed copy of bytes[0..length) plus NUL, or null.
Item newItem(const char* bytes, int32_t length);
Item newItem(const char* text);
