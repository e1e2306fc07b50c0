#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "playlist/ordering.h"

static const char* fileNameKey(const char* path) {
    const char* key = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') key = p;
    return key;
}

// strcmp compares as unsigned char, which is the byte order wanted.
int compareByFileName(const void* a, const void* b) {
    return std::strcmp(fileNameKey(*static_cast<const Item*>(a)), fileNameKey(*static_cast<const Item*>(b)));
}

int compareByPath(const void* a, const void* b) {
    return std::strcmp(*static_cast<const Item*>(a), *static_cast<const Item*>(b));
}

// The key found once per item, and its first bytes past the prefix all keys
// share (a library's folder) packed big-endian, so most comparisons never
// touch the strings.
struct SortEntry {
    uint64_t head;
    uint64_t head2;  // the 8 bytes after head; 0 when the key ended in head
    const char* key;
    Item item;
};

static uint64_t packHead(const char* key) {
    uint64_t v = 0;
    int i = 0;
    for (; i < 8 && key[i]; ++i) v = v << 8 | static_cast<unsigned char>(key[i]);
    return i == 0 ? 0 : v << (8 * (8 - i));
}

struct KeyBefore {
    size_t skip;  // shared prefix plus the packed heads
    bool operator()(const SortEntry& a, const SortEntry& b) const {
        if (a.head != b.head) return a.head < b.head;
        if (a.head2 != b.head2) return a.head2 < b.head2;
        if ((a.head2 & 0xff) == 0) return false;  // both keys ended inside the heads: equal
        return std::strcmp(a.key + skip, b.key + skip) < 0;
    }
};

static size_t sharedPrefix(const SortEntry* e, int32_t n) {
    size_t shared = std::strlen(e[0].key);
    for (int32_t i = 1; i < n && shared > 0; ++i) {
        size_t k = 0;
        while (k < shared && e[i].key[k] == e[0].key[k]) ++k;
        shared = k;
    }
    return shared;
}

void sortQueue(PlayQueue* q, Reorder how) {
    int32_t n = count(q);
    if (n < 2) return;
    SortEntry* sorted = static_cast<SortEntry*>(std::malloc(sizeof(SortEntry) * static_cast<size_t>(n)));
    Item* e = entries(q);
    if (!sorted) {  // no room for keys: sort in place, slower but the same order
        std::qsort(e, static_cast<size_t>(n), sizeof(Item), how == Reorder::ByPath ? compareByPath : compareByFileName);
        return;
    }
    for (int32_t i = 0; i < n; ++i) sorted[i] = SortEntry{0, 0, how == Reorder::ByPath ? e[i] : fileNameKey(e[i]), e[i]};
    size_t shared = sharedPrefix(sorted, n);
    for (int32_t i = 0; i < n; ++i) {
        const char* rest = sorted[i].key + shared;
        sorted[i].head = packHead(rest);
        sorted[i].head2 = (sorted[i].head & 0xff) ? packHead(rest + 8) : 0;
    }
    std::sort(sorted, sorted + n, KeyBefore{shared + 16});
    for (int32_t i = 0; i < n; ++i) e[i] = sorted[i].item;
    std::free(sorted);
}
