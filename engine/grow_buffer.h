// A growable heap block. It grows geometrically (at least doubling, never
// by less than the granularity) so that appending is linear, and it
// shrinks only when three quarters of the block and more than four
// granularity steps would lie idle, so queues that come and go stay cheap
// and a size that hovers around a boundary never reallocates back and forth.
#pragma once
#include <cstddef>
#include <cstdint>

struct GrowBuffer {
    int32_t granularity;  // 4096 everywhere
    void* data;           // null when nothing is allocated
    int32_t allocatedBytes;
    int32_t usedBytes;
    int32_t minimumBytes;  // never shrunk below; 0 everywhere
};

// Where every buffer's blocks come from: std::malloc, or in tests one that
// runs out the way a full 32-bit address space does.
using BlockSource = void* (*)(size_t bytes);
extern BlockSource growBufferBlocks;

void initGrowBuffer(GrowBuffer* buffer, int32_t granularity = 4096);

// Sets the used size to n. When the doubled block cannot be had, growth
// settles for n and a granularity step. Returns false (buffer unchanged)
// when memory cannot be had even so, or n is negative.
bool resize(GrowBuffer* buffer, int32_t n);

// Frees the block; the buffer is empty and reusable afterwards.
void releaseGrowBuffer(GrowBuffer* buffer);

// Appends bytes at the end; false when memory cannot be had.
bool appendBytes(GrowBuffer* buffer, const void* bytes, int32_t count);
