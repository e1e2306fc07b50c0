// Instances and realistic queues for the benchmarks, without a host.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/instance.h"

// A source that plays for ages: the scheduler can prepare it, the render
// reads it from memory.
class MemorySource final : public MediaSource {
public:
    void destroy() override { delete this; }
    int32_t channelCount() override { return 2; }
    double nativeRate() override { return 44100.0; }
    double lengthSeconds() override { return 1e9; }
    void readBlock(SourceBlock* block) override;

};

// An instance whose host opens every path as a MemorySource.
PluginInstance* newBenchInstance();
void deleteBenchInstance(PluginInstance* inst);

// A path of about 70 bytes, like a radio library's: drive, genre, artist,
// album, track number and title.
std::string libraryPath(int32_t i);

// n such items in queue 0 (and every tenth in queue 1 when `withIds`).
void fillLibrary(PluginInstance* inst, int32_t n, bool withIds);
