#include "engine/grow_buffer.h"

#include <cstdlib>
#include <cstring>

BlockSource growBufferBlocks = std::malloc;

void initGrowBuffer(GrowBuffer* buffer, int32_t granularity) {
    *buffer = GrowBuffer{granularity, nullptr, 0, 0, 0};
}

// A fresh block and a copy of the used bytes only; the old block stays
// intact until the copy is made, so failure changes nothing.
static bool reallocateTo(GrowBuffer* b, int64_t target) {
    if (target > INT32_MAX) return false;
    void* block = growBufferBlocks(static_cast<size_t>(target));
    if (!block) return false;
    int32_t keep = b->usedBytes < target ? b->usedBytes : static_cast<int32_t>(target);
    if (b->data && keep > 0) std::memcpy(block, b->data, static_cast<size_t>(keep));
    std::free(b->data);
    b->data = block;
    b->allocatedBytes = static_cast<int32_t>(target);
    return true;
}

// The plain growth: the new size and a granularity step spare.
static int64_t stepSize(const GrowBuffer* b, int32_t n) { return static_cast<int64_t>(n) + b->granularity; }

// Growth at least doubles the block, so n appends cost O(n) copies in all.
static int64_t grownSize(const GrowBuffer* b, int32_t n) {
    int64_t step = stepSize(b, n);
    int64_t geometric = static_cast<int64_t>(b->allocatedBytes) * 2;
    int64_t target = step > geometric ? step : geometric;
    // Near the 2 GB limit settle for the step alone.
    return target > INT32_MAX ? step : target;
}

// Shrinking to the exact size only once a growth would not bring it back:
// after a shrink the size must fall by three quarters again before the next.
static bool farTooLarge(const GrowBuffer* b, int32_t n) {
    int64_t idle = static_cast<int64_t>(b->allocatedBytes) - n;
    return idle > 4 * static_cast<int64_t>(b->granularity) && static_cast<int64_t>(n) * 4 < b->allocatedBytes;
}

bool resize(GrowBuffer* b, int32_t n) {
    if (n < 0) return false;
    if (n < b->minimumBytes && n < b->allocatedBytes) {
        b->usedBytes = n;
        return true;
    }
    if (n == 0 && b->minimumBytes == 0) {
        releaseGrowBuffer(b);
        return true;
    }
    int64_t target;
    if (n > b->allocatedBytes) {
        target = grownSize(b, n);
    } else if (farTooLarge(b, n)) {
        target = n;
    } else {
        b->usedBytes = n;
        return true;
    }
    if (target < b->minimumBytes) target = b->minimumBytes;
    if (target != b->allocatedBytes || !b->data) {
        // A 32-bit process near the end of its address space may not have
        // the doubled block but still the step.
        bool grown = reallocateTo(b, target);
        if (!grown && n > b->allocatedBytes) {
            int64_t step = stepSize(b, n) > b->minimumBytes ? stepSize(b, n) : b->minimumBytes;
            grown = step < target && reallocateTo(b, step);
        }
        if (!grown) return false;
    }
    b->usedBytes = n;
    return true;
}

void releaseGrowBuffer(GrowBuffer* b) {
    std::free(b->data);
    b->data = nullptr;
    b->allocatedBytes = 0;
    b->usedBytes = 0;
}

bool appendBytes(GrowBuffer* b, const void* bytes, int32_t count) {
    int32_t at = b->usedBytes;
    if (count < 0 || count > INT32_MAX - at) return false;
    if (!resize(b, at + count)) return false;
    if (count > 0) std::memcpy(static_cast<char*>(b->data) + at, bytes, static_cast<size_t>(count));
    return true;
}
