#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "playlist/ordering.h"

// A small generator of the shuffle's own (xoshiro128**), seeded from a few
// draws: one call of draw() per item would cost more than the shuffle.
struct ShuffleRandom {
    uint32_t s[4];
};

static uint32_t rotl(uint32_t x, int k) { return x << k | x >> (32 - k); }

static uint32_t next32(ShuffleRandom* g) {
    uint32_t* s = g->s;
    uint32_t out = rotl(s[1] * 5, 7) * 9;
    uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return out;
}

static uint64_t splitMix(uint64_t* x) {
    uint64_t z = (*x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// As many draws as it takes to give 64 bits (five of the runtime's rand),
// so the same draws give the same order.
static ShuffleRandom seedFromDraws(DrawFn draw, uint32_t drawRange) {
    uint64_t seed = 0;
    for (double span = 1; span < 18446744073709551616.0; span *= drawRange)
        seed = seed * drawRange + static_cast<uint32_t>(draw()) % drawRange;
    ShuffleRandom g;
    uint64_t a = splitMix(&seed), b = splitMix(&seed);
    g.s[0] = static_cast<uint32_t>(a);
    g.s[1] = static_cast<uint32_t>(a >> 32);
    g.s[2] = static_cast<uint32_t>(b);
    g.s[3] = static_cast<uint32_t>(b >> 32) | 1;  // never the all-zero state
    return g;
}

// Uniform in 0..n-1 (n >= 1): the high word of a 64-bit product, with the
// few low words that would favour some values drawn again.
static uint32_t below(ShuffleRandom* g, uint32_t n) {
    uint64_t m = static_cast<uint64_t>(next32(g)) * n;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < n) {
        uint32_t uneven = (0u - n) % n;
        while (low < uneven) {
            m = static_cast<uint64_t>(next32(g)) * n;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

// Fisher-Yates: from the last position down, a swap with one at or before it.
static void shuffleInPlace(Item* e, uint32_t n, ShuffleRandom* g) {
    for (uint32_t i = n - 1; i > 0; --i) {
        uint32_t j = below(g, i + 1);
        Item t = e[i];
        e[i] = e[j];
        e[j] = t;
    }
}

// The same written from `from` into `to` (inside-out), to and from apart.
static void shuffleInto(Item* to, const Item* from, uint32_t n, ShuffleRandom* g) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t j = below(g, i + 1);
        to[i] = to[j];
        to[j] = from[i];
    }
}

// Buckets of about this many items fit in the first-level cache.
static const uint32_t kBucketItems = 4096;
static const int kMostBucketBits = 10;

static int bucketBits(uint32_t n) {
    int bits = 0;
    while (bits < kMostBucketBits && (n >> bits) >= 2 * kBucketItems) ++bits;
    return bits;
}

// Random swaps over a long queue would miss the caches at every step. So
// each item goes to a bucket drawn uniformly, the buckets are shuffled one
// by one and follow each other: given the bucket sizes every order is
// equally likely, so the whole is a uniform shuffle as well. The bucket
// numbers are drawn twice from the same state, to count and to scatter.
static bool shuffleByBuckets(Item* e, uint32_t n, int bits, ShuffleRandom* g) {
    if (n > SIZE_MAX / sizeof(Item)) return false;
    Item* spare = static_cast<Item*>(std::malloc(sizeof(Item) * n));
    if (!spare) return false;
    const uint32_t buckets = 1u << bits;
    uint32_t starts[(1u << kMostBucketBits) + 1] = {};
    ShuffleRandom replay = *g;
    for (uint32_t i = 0; i < n; ++i) ++starts[(next32(g) >> (32 - bits)) + 1];
    for (uint32_t b = 0; b < buckets; ++b) starts[b + 1] += starts[b];
    uint32_t next[1u << kMostBucketBits];
    std::memcpy(next, starts, sizeof(uint32_t) * buckets);
    for (uint32_t i = 0; i < n; ++i) spare[next[next32(&replay) >> (32 - bits)]++] = e[i];
    for (uint32_t b = 0; b < buckets; ++b) shuffleInto(e + starts[b], spare + starts[b], starts[b + 1] - starts[b], g);
    std::free(spare);
    return true;
}

void shuffleQueue(PlayQueue* q, DrawFn draw, uint32_t drawRange) {
    int32_t n = count(q);
    if (n < 2 || drawRange < 2) return;
    ShuffleRandom g = seedFromDraws(draw, drawRange);
    uint32_t items = static_cast<uint32_t>(n);
    int bits = bucketBits(items);
    // Without room for the buckets the plain shuffle is as uniform, only slower.
    if (bits == 0 || !shuffleByBuckets(entries(q), items, bits, &g)) shuffleInPlace(entries(q), items, &g);
}
