// A growable heap block: grows in granularity steps and shrinks only when
// more than four steps would lie idle, so queues that come and go stay cheap.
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
