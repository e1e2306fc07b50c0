#include "playlist/ordering.h"

// One position in 0..n-1 from as many draws as it takes to span n values.
static uint32_t drawBelow(uint32_t n, DrawFn draw, uint32_t drawRange) {
    uint64_t value = static_cast<uint64_t>(draw());
    for (uint64_t span = drawRange; span < n; span *= drawRange) value = value * drawRange + static_cast<uint64_t>(draw());
    return static_cast<uint32_t>(value % n);
}

void shuffleQueue(PlayQueue* q, DrawFn draw, uint32_t drawRange) {
    int32_t n = count(q);
    if (n < 2 || drawRange < 2) return;
    Item* e = entries(q);
    for (int32_t round = 0; round < n; ++round) {
        uint32_t a = drawBelow(static_cast<uint32_t>(n), draw, drawRange);
        uint32_t b = drawBelow(static_cast<uint32_t>(n), draw, drawRange);
        if (a != b) {
            Item t = e[a];
            e[a] = e[b];
            e[b] = t;
        }
    }
}
