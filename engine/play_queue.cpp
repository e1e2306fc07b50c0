/*
 * Keeps a packed array of item pointers whose count is derived from the buffer's used bytes, so
 * changing that size changes the queue's length. Growing sets the size first and then fills the
 * new entry; removing closes the gap first and then cuts the tail. Items are freed only where the
 * caller asks for it.
 */
#include "engine/play_queue.h"

#include <cstdlib>
#include <cstring>

static constexpr int32_t kEntry = static_cast<int32_t>(sizeof(Item));

void initQueue(PlayQueue* q) { initGrowBuffer(&q->buffer, 4096); }

int32_t count(const PlayQueue* q) { return q->buffer.usedBytes / kEntry; }

Item* entries(PlayQueue* q) { return static_cast<Item*>(q->buffer.data); }

Item get(const PlayQueue* q, int32_t index) {
    if (!q->buffer.data || index < 0 || index >= count(q)) return nullptr;
    return static_cast<Item*>(q->buffer.data)[index];
}

// Compares addresses, not text: two items with the same path are different entries.
int32_t find(const PlayQueue* q, const char* item) {
    if (!item) return -1;
    const Item* e = static_cast<const Item*>(q->buffer.data);
    int32_t n = count(q);
    for (int32_t i = 0; i < n; ++i)
        if (e[i] == item) return i;
    return -1;
}

bool setCount(PlayQueue* q, int32_t n) {
    // The limit keeps n * kEntry within int32_t; with 8-byte pointers that is 268,435,455 entries.
    if (n < 0 || n > INT32_MAX / kEntry) return false;
    return resize(&q->buffer, n * kEntry);
}

Item append(PlayQueue* q, Item item) {
    GrowBuffer* b = &q->buffer;
    // With room in the block no growth or shrink rule applies: loading a
    // chunk appends once per item, so this is the common case.
    if (b->data && b->usedBytes <= b->allocatedBytes - kEntry) {
        static_cast<Item*>(b->data)[b->usedBytes / kEntry] = item;
        b->usedBytes += kEntry;
        return item;
    }
    int32_t n = count(q);
    // On failure the queue is unchanged and the item still belongs to the caller.
    if (!setCount(q, n + 1)) return nullptr;
    entries(q)[n] = item;
    return item;
}

bool insertAt(PlayQueue* q, int32_t index, Item item) {
    int32_t n = count(q);
    if (index < 0) index = 0;
    if (index > n) index = n;
    if (!setCount(q, n + 1)) return false;
    // Fetched only now, as setCount may have moved the block.
    Item* e = entries(q);
    std::memmove(e + index + 1, e + index, static_cast<size_t>(n - index) * sizeof(Item));
    e[index] = item;
    return true;
}

void removeAt(PlayQueue* q, int32_t index, bool freeItem, ReleaseItemFn release) {
    int32_t n = count(q);
    if (!q->buffer.data || index < 0 || index >= n) return;
    Item* e = entries(q);
    if (freeItem) {
        if (release) release(e[index]);
        else std::free(e[index]);
    }
    // With n = 5 and index = 1, entries 2 to 4 move down one place.
    std::memmove(e + index, e + index + 1, static_cast<size_t>(n - index - 1) * sizeof(Item));
    // Shrinking never needs new memory unless the shrink rule reallocates;
    // if that fails the entry count still drops, so keep used size exact.
    if (!setCount(q, n - 1)) q->buffer.usedBytes = (n - 1) * kEntry;
}

void moveEntry(PlayQueue* q, int32_t from, int32_t to) {
    int32_t n = count(q);
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    Item* e = entries(q);
    Item item = e[from];
    // The item was saved first because the shift overwrites its slot: A B C D from 0 to 2 becomes
    // B C A D.
    if (from < to) std::memmove(e + from, e + from + 1, sizeof(Item) * static_cast<size_t>(to - from));
    else std::memmove(e + to + 1, e + to, sizeof(Item) * static_cast<size_t>(from - to));
    e[to] = item;
}

void clear(PlayQueue* q, bool freeItems, ReleaseItemFn release) {
    if (freeItems) {
        Item* e = entries(q);
        for (int32_t i = count(q) - 1; i >= 0; --i) {
            if (release) release(e[i]);
            else std::free(e[i]);
        }
    }
    // With freeItems false the paths survive, so another holder must free them.
    releaseGrowBuffer(&q->buffer);
}

Item newItem(const char* bytes, int32_t length) {
    if (length < 0) return nullptr;
    Item item = static_cast<Item>(std::malloc(static_cast<size_t>(length) + 1));
    if (!item) return nullptr;
    // A zero length may come with null bytes, which memcpy must not be given.
    if (length > 0) std::memcpy(item, bytes, static_cast<size_t>(length));
    item[length] = 0;
    return item;
}

Item newItem(const char* text) { return newItem(text, static_cast<int32_t>(std::strlen(text))); }
