#include <algorithm>
#include <cstdint>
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

// Sixteen key bytes from the group's depth on, packed big-endian into two
// words so that comparing the numbers compares the bytes. A key that ends
// inside them leaves zeros, so the low byte of `low` is 0. Every record of
// a group shares its depth.
struct SortRecord {
    uint64_t high, low;
    const char* key;
    Item item;
};

static const size_t kHeadBytes = 16;

static uint64_t packWord(const char* bytes, int* ended) {
    uint64_t v = 0;
    int i = 0;
    for (; i < 8 && bytes[i]; ++i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
    *ended = i < 8;
    return i == 0 ? 0 : v << (8 * (8 - i));
}

static void packHead(SortRecord* r, size_t depth) {
    int ended;
    r->high = packWord(r->key + depth, &ended);
    r->low = ended ? 0 : packWord(r->key + depth + 8, &ended);
}

static bool keyEndsInHead(const SortRecord& r) { return (r.low & 0xff) == 0; }
static bool sameHead(const SortRecord& a, const SortRecord& b) { return a.high == b.high && a.low == b.low; }

struct HeadBefore {
    bool operator()(const SortRecord& a, const SortRecord& b) const {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};

// Groups this small are cheaper to sort by comparing heads than by another
// counting pass over 256 buckets.
static const int32_t kSmallGroup = 64;

static void sortHeads(SortRecord* r, int32_t n) {
    if (n > 16) {
        std::sort(r, r + n, HeadBefore());
        return;
    }
    for (int32_t i = 1; i < n; ++i) {
        SortRecord x = r[i];
        int32_t j = i;
        for (; j > 0 && HeadBefore()(x, r[j - 1]); --j) r[j] = r[j - 1];
        r[j] = x;
    }
}

// The head word in which the group's records first differ and the bits in
// which they differ there; bits 0 when all heads are equal.
struct Difference {
    int word;
    uint64_t bits;
};

static Difference firstDifference(const SortRecord* r, int32_t n) {
    uint64_t high = 0, low = 0;
    for (int32_t i = 1; i < n; ++i) {
        high |= r[i].high ^ r[0].high;
        low |= r[i].low ^ r[0].low;
    }
    return high ? Difference{0, high} : Difference{1, low};
}

static int highestBit(uint64_t v) { return 63 - __builtin_clzll(v); }

// The next key bytes of a group whose heads are all equal. Reading them
// touches each record's string, and those lie all over the heap, so the
// strings some records ahead are fetched early.
static void refillHeads(SortRecord* r, int32_t n, size_t depth) {
    const int32_t ahead = 16;
    for (int32_t i = 0; i < n; ++i) {
        if (i + ahead < n) __builtin_prefetch(r[i + ahead].key + depth);
        packHead(&r[i], depth);
    }
}

// Heads one word on: the second word becomes the first and the next eight
// key bytes the second.
static void slideHeads(SortRecord* r, int32_t n, size_t depth) {
    const int32_t ahead = 16;
    for (int32_t i = 0; i < n; ++i) {
        if (i + ahead < n) __builtin_prefetch(r[i + ahead].key + depth + 16);
        int ended = (r[i].low & 0xff) == 0;
        r[i].high = r[i].low;
        r[i].low = ended ? 0 : packWord(r[i].key + depth + 16, &ended);
    }
}

// The strings of every run of equal heads are asked for at once, before
// the runs are refilled one by one, so their fetches overlap.
static void prefetchTies(const SortRecord* r, int32_t n, size_t depth) {
    for (int32_t i = 1; i < n; ++i)
        if (sameHead(r[i], r[i - 1]) && !keyEndsInHead(r[i])) {
            __builtin_prefetch(r[i - 1].key + depth);
            __builtin_prefetch(r[i].key + depth);
        }
}

static unsigned digitOf(const SortRecord& r, int word, int shift) {
    return static_cast<unsigned>(((word == 0 ? r.high : r.low) >> shift) & 0xff);
}

// One stable counting pass on eight bits of one head word, from `from`
// into `to`; `starts` receives the 257 bucket bounds.
static void distribute(const SortRecord* from, SortRecord* to, int32_t n, int word, int shift, int32_t* starts) {
    int32_t counts[256] = {};
    for (int32_t i = 0; i < n; ++i) ++counts[digitOf(from[i], word, shift)];
    int32_t at = 0;
    for (int d = 0; d < 256; ++d) {
        starts[d] = at;
        at += counts[d];
    }
    starts[256] = n;
    int32_t next[256];
    std::memcpy(next, starts, sizeof next);
    for (int32_t i = 0; i < n; ++i) to[next[digitOf(from[i], word, shift)]++] = from[i];
}

// A group of records at `data`, its equally long other half at `spare`, and
// `out`, one of the two, where the sorted group has to end up.
struct Group {
    SortRecord* data;
    SortRecord* spare;
    SortRecord* out;
    int32_t n;
};

static Group part(Group g, int32_t at, int32_t n) { return Group{g.data + at, g.spare + at, g.out + at, n}; }

static void settle(Group g) {
    if (g.data != g.out) std::memcpy(g.out, g.data, sizeof(SortRecord) * static_cast<size_t>(g.n));
}

static void sortGroup(Group g, size_t depth);

// A run that ties on every byte so far goes on with the next ones.
static void sortTies(Group g, size_t depth) {
    refillHeads(g.data, g.n, depth + kHeadBytes);
    sortGroup(g, depth + kHeadBytes);
}

// Most significant digit first on the packed heads, and for the records
// that tie on all of them the next bytes of those records only, so that
// keys are compared in cache-sized groups and each string is read a few
// bytes at a time. Each counting pass moves a group between its two halves;
// of the parts a step leaves, the largest is taken by the loop and the
// rest by recursion, so the stack stays logarithmic.
static void sortGroup(Group g, size_t depth) {
    while (g.n > 1) {
        if (g.n <= kSmallGroup) {
            sortHeads(g.data, g.n);
            settle(g);
            g = Group{g.out, g.data == g.out ? g.spare : g.data, g.out, g.n};
            prefetchTies(g.data, g.n, depth + kHeadBytes);
            int32_t bestAt = 0, bestLen = 0;
            for (int32_t i = 0, j; i < g.n; i = j) {
                for (j = i + 1; j < g.n && sameHead(g.data[j], g.data[i]); ++j) {}
                if (j - i < 2 || keyEndsInHead(g.data[i])) continue;  // alone, or equal keys
                if (j - i <= bestLen) {
                    sortTies(part(g, i, j - i), depth);
                    continue;
                }
                if (bestLen > 0) sortTies(part(g, bestAt, bestLen), depth);
                bestAt = i;
                bestLen = j - i;
            }
            g = part(g, bestAt, bestLen);
            depth += kHeadBytes;
            refillHeads(g.data, g.n, depth);
            continue;
        }
        Difference diff = firstDifference(g.data, g.n);
        if (diff.bits == 0) {
            if (keyEndsInHead(g.data[0])) break;  // all keys equal
            depth += kHeadBytes;
            refillHeads(g.data, g.n, depth);
            continue;
        }
        if (diff.word == 1) {
            // The first word tells nothing in this group: the next eight
            // bytes come in now, while the group still lies in its
            // earlier order, which is often the order of the strings.
            slideHeads(g.data, g.n, depth);
            depth += 8;
            continue;
        }
        int top = highestBit(diff.bits);
        int shift = top >= 7 ? top - 7 : 0;
        int32_t starts[257];
        distribute(g.data, g.spare, g.n, diff.word, shift, starts);
        g = Group{g.spare, g.data, g.out, g.n};
        int largest = 0;
        for (int d = 1; d < 256; ++d)
            if (starts[d + 1] - starts[d] > starts[largest + 1] - starts[largest]) largest = d;
        for (int d = 0; d < 256; ++d) {
            Group bucket = part(g, starts[d], starts[d + 1] - starts[d]);
            if (d != largest) sortGroup(bucket, depth);
        }
        g = part(g, starts[largest], starts[largest + 1] - starts[largest]);
    }
    settle(g);
}

static size_t commonLength(const char* a, const char* b, size_t most) {
    size_t k = 0;
    while (k < most && a[k] == b[k] && a[k]) ++k;
    return k;
}

static size_t sharedPrefix(const SortRecord* r, int32_t n) {
    size_t shared = std::strlen(r[0].key);
    for (int32_t i = 1; i < n && shared > 0; ++i) shared = commonLength(r[i].key, r[0].key, shared);
    return shared;
}

// The records with their heads past the prefix all keys share (a library's
// folder), which decides nothing. The prefix is guessed from three keys and
// checked while the heads are packed, so that each string is read once, in
// queue order; a key that leaves the guess has the heads packed again.
static const char* keyOf(Item item, Reorder how) { return how == Reorder::ByPath ? item : fileNameKey(item); }

static size_t fillRecords(SortRecord* records, const Item* e, int32_t n, Reorder how) {
    const char* first = keyOf(e[0], how);
    size_t guess = commonLength(first, keyOf(e[n - 1], how), SIZE_MAX);
    guess = commonLength(first, keyOf(e[n / 2], how), guess);
    int32_t i = 0;
    for (; i < n; ++i) {
        records[i] = SortRecord{0, 0, keyOf(e[i], how), e[i]};
        if (commonLength(records[i].key, first, guess) < guess) break;
        packHead(&records[i], guess);
    }
    if (i == n) return guess;
    for (; i < n; ++i) records[i] = SortRecord{0, 0, keyOf(e[i], how), e[i]};
    size_t depth = sharedPrefix(records, n);
    for (int32_t k = 0; k < n; ++k) packHead(&records[k], depth);
    return depth;
}

void sortQueue(PlayQueue* q, Reorder how) {
    int32_t n = count(q);
    if (n < 2) return;
    Item* e = entries(q);
    size_t bytes = sizeof(SortRecord) * static_cast<size_t>(n);
    bool fits = static_cast<size_t>(n) <= SIZE_MAX / sizeof(SortRecord);
    SortRecord* records = fits ? static_cast<SortRecord*>(std::malloc(bytes)) : nullptr;
    SortRecord* spare = fits ? static_cast<SortRecord*>(std::malloc(bytes)) : nullptr;
    if (!records || !spare) {  // no room for keys: sort in place, slower but the same order
        std::free(records);
        std::free(spare);
        std::qsort(e, static_cast<size_t>(n), sizeof(Item), how == Reorder::ByPath ? compareByPath : compareByFileName);
        return;
    }
    size_t depth = fillRecords(records, e, n, how);
    sortGroup(Group{records, spare, records, n}, depth);
    for (int32_t i = 0; i < n; ++i) e[i] = records[i].item;
    std::free(records);
    std::free(spare);
}
