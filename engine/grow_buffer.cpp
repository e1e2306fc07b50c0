#include "engine/grow_buffer.h"

#include <cstdlib>
#include <cstring>

void initGrowBuffer(GrowBuffer* buffer, int32_t granularity) {
    *buffer = GrowBuffer{granularity, nullptr, 0, 0, 0};
}

static bool reallocateTo(GrowBuffer* b, int64_t target, int32_t n) {
    if (target > INT32_MAX) return false;
    void* block = std::malloc(static_cast<size_t>(target));
    if (!block) return false;
    int32_t keep = n < b->usedBytes ? n : b->usedBytes;
    if (b->data && keep > 0) std::memcpy(block, b->data, static_cast<size_t>(keep));
    std::free(b->data);
    b->data = block;
    b->allocatedBytes = static_cast<int32_t>(target);
    return true;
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
        target = static_cast<int64_t>(n) + b->granularity;
    } else if (static_cast<int64_t>(n) < static_cast<int64_t>(b->allocatedBytes) - 4 * static_cast<int64_t>(b->granularity)) {
        target = n;  // more than 16384 bytes would lie idle
    } else {
        b->usedBytes = n;
        return true;
    }
    if (target < b->minimumBytes) target = b->minimumBytes;
    if (target != b->allocatedBytes || !b->data) {
        if (!reallocateTo(b, target, n)) return false;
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
