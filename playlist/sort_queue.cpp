#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "playlist/ordering.h"

// From the end: a file name is short beside its folders.
static const char* fileNameKey(const char* path) {
    const char* p = path + std::strlen(path);
    while (p > path && p[-1] != '\\' && p[-1] != '/') --p;
    return p > path ? p - 1 : path;
}

// strcmp compares as unsigned char, which is the byte order wanted.
int compareByFileName(const void* a, const void* b) {
    return std::strcmp(fileNameKey(*static_cast<const Item*>(a)), fileNameKey(*static_cast<const Item*>(b)));
}

int compareByPath(const void* a, const void* b) {
    return std::strcmp(*static_cast<const Item*>(a), *static_cast<const Item*>(b));
}

// The key is found once per item, not once per comparison.
struct SortRecord {
    const char* key;
    Item item;
};

static bool keyBefore(const SortRecord& a, const SortRecord& b) { return std::strcmp(a.key, b.key) < 0; }

void sortQueue(PlayQueue* q, Reorder how) {
    int32_t n = count(q);
    if (n < 2) return;
    Item* e = entries(q);
    bool fits = static_cast<size_t>(n) <= SIZE_MAX / sizeof(SortRecord);
    SortRecord* records = fits ? static_cast<SortRecord*>(std::malloc(sizeof(SortRecord) * static_cast<size_t>(n))) : nullptr;
    if (!records) {  // no room for keys: sort in place, slower but the same order
        std::qsort(e, static_cast<size_t>(n), sizeof(Item), how == Reorder::ByPath ? compareByPath : compareByFileName);
        return;
    }
    for (int32_t i = 0; i < n; ++i) records[i] = SortRecord{how == Reorder::ByPath ? e[i] : fileNameKey(e[i]), e[i]};
    std::sort(records, records + n, keyBefore);
    for (int32_t i = 0; i < n; ++i) e[i] = records[i].item;
    std::free(records);
}
