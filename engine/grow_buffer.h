// A growable heap block. It grows geometrically (at least doubling, never
// by less than the granularity) so that appending is linear, and it
// shrinks only when three quarters of the block and more than four
// granularity steps would lie idle, so queues that come and go stay cheap
// and a size that hovers around a boundary never reallocates back and forth.
#pragma once
#include <cstdint>

struct GrowBuffer {
    int32_t granularity;  // 4096 everywhere
    void* data;           // null when nothing is allocated
    int32_t allocatedBytes;
    int32_t usedBytes;
    int32_t minimumBytes;  // never shrunk below; 0 everywhere
};

void initGrowBuffer(GrowBuffer* buffer, int32_t granularity = 4096);

// Sets the used size to n. Returns false (buffer unchanged) when memory
// cannot be had or n is negative.
bool resize(GrowBuffer* buffer, int32_t n);

// Frees the block; the buffer is empty and reusable afterwards.
void releaseGrowBuffer(GrowBuffer* buffer);

// Appends bytes at the end; false when memory cannot be had.
bool appendBytes(GrowBuffer* buffer, const void* bytes, int32_t count);
