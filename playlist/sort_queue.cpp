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

// The key found once per item, and its first bytes packed big-endian so most
// comparisons never touch the strings.
struct SortEntry {
    uint64_t head;
    const char* key;
    Item item;
};

static uint64_t packHead(const char* key) {
    uint64_t v = 0;
    int i = 0;
    for (; i < 8 && key[i]; ++i) v = v << 8 | static_cast<unsigned char>(key[i]);
    return i == 0 ? 0 : v << (8 * (8 - i));
}

static bool keyBefore(const SortEntry& a, const SortEntry& b) {
    if (a.head != b.head) return a.head < b.head;
    if ((a.head & 0xff) == 0) return false;  // both keys ended inside the head: equal
    return std::strcmp(a.key + 8, b.key + 8) < 0;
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
    for (int32_t i = 0; i < n; ++i) {
        const char* key = how == Reorder::ByPath ? e[i] : fileNameKey(e[i]);
        sorted[i] = SortEntry{packHead(key), key, e[i]};
    }
    std::sort(sorted, sorted + n, keyBefore);
    for (int32_t i = 0; i < n; ++i) e[i] = sorted[i].item;
    std::free(sorted);
}
