#include "playlist/ordering.h"

// One position in 0..n-1, uniform: as many draws as it takes to span n
// values, and a value from the uneven top of the span is drawn again.
static uint32_t drawBelow(uint32_t n, DrawFn draw, uint32_t drawRange) {
    uint64_t span = drawRange;
    while (span < n) span *= drawRange;
    uint64_t limit = span - span % n;
    uint64_t value = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {  // a stuck generator still ends
        value = static_cast<uint64_t>(draw());
        for (uint64_t s = drawRange; s < n; s *= drawRange) value = value * drawRange + static_cast<uint64_t>(draw());
        if (value < limit) break;
    }
    return static_cast<uint32_t>(value % n);
}

void shuffleQueue(PlayQueue* q, DrawFn draw, uint32_t drawRange) {
    int32_t n = count(q);
    if (n < 2 || drawRange < 2) return;
    Item* e = entries(q);
    for (int32_t i = n - 1; i > 0; --i) {
        uint32_t j = drawBelow(static_cast<uint32_t>(i) + 1u, draw, drawRange);
        Item t = e[i];
        e[i] = e[j];
        e[j] = t;
    }
}
