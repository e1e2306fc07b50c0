// The project state: parameters, the playing item's queue and both queues,
// little-endian, with no magic or version.
#pragma once
#include <cstdint>

#include "abi/vst_abi.h"

struct PluginInstance;

// Fills chunkBuffer, stores its address in *out and returns its size.
int32_t buildStateChunk(PluginInstance* inst, void** out);

// Reads as far as the bytes go; never past `length`. Honoured only while
// acceptChunks is set.
void loadStateChunk(PluginInstance* inst, const void* chunk, VstIntPtr length);
