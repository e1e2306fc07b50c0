/*
 * Builds plug-in instances that need no real host and fills their queues with made-up but
 * repeatable paths. newBenchInstance points the shared hostApi at openAnything, so every path
 * opens as a MemorySource, and all of those read one common second of sound.
 */
#include "bench/bench_instance.h"

#include <cmath>
#include <cstdlib>

#include "engine/host_link.h"

// One second of interleaved samples shared by every source, made once, so
// that opening a source in the middle of a measured command costs nothing.
static const std::vector<double>& sharedSamples() {
    static std::vector<double> samples = [] {
        std::vector<double> s(2 * 44100);
        for (size_t i = 0; i < s.size(); ++i) s[i] = std::sin(0.01 * static_cast<double>(i));
        return s;
    }();
    return samples;
}

void MemorySource::readBlock(SourceBlock* block) {
    const std::vector<double>& samples = sharedSamples();
    int64_t frames = static_cast<int64_t>(samples.size() / 2);
    // Rounds to the nearest frame, then wraps into the one second: 2.5 s at 44100 is frame 110250,
    // read from 22050.
    int64_t at = static_cast<int64_t>(block->startSeconds * block->rate + 0.5) % frames;
    for (int32_t j = 0; j < block->framesWanted; ++j) {
        block->samples[2 * j] = samples[2 * at];
        block->samples[2 * j + 1] = samples[2 * at + 1];
        if (++at == frames) at = 0;
    }
    block->framesDone = block->framesWanted;
}

static MediaSource* openAnything(const char*) { return new MemorySource; }

PluginInstance* newBenchInstance() {
    hostApi.createSource = openAnything;
    // Raw memory: no constructor runs, so initInstance must come before any other use.
    PluginInstance* inst = static_cast<PluginInstance*>(std::malloc(sizeof(PluginInstance)));
    initInstance(inst);
    inst->effect.user = inst;
    return inst;
}

void deleteBenchInstance(PluginInstance* inst) { destroyInstance(inst); }

std::string libraryPath(int32_t i) {
    static const char* genres[] = {"Rock", "Jazz", "Pop", "Classical", "Live Sessions", "Electronic", "Folk"};
    static const char* words[] = {"Blue", "Night", "River", "Morning", "Fire", "Gold", "Rain", "Road", "Heart", "Sky"};
    // Unsigned wrap-around scatters neighbouring numbers, yet each i keeps its path: 1 gives
    // "Electronic\Artist 30\Album 22\2 - Gold Morning.mp3" under the library folder.
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    std::string p = "D:\\Radio Library\\";
    p += genres[h % 7];
    p += "\\Artist " + std::to_string(h % 997) + "\\Album " + std::to_string((h >> 8) % 53) + "\\";
    p += std::to_string(i % 20 + 1) + " - " + words[(h >> 12) % 10] + " " + words[(h >> 16) % 10] + ".mp3";
    return p;
}

void fillLibrary(PluginInstance* inst, int32_t n, bool withIds) {
    // Splits rather than duplicates: 100 items with IDs put 10 in queue 1 and 90 in queue 0.
    for (int32_t i = 0; i < n; ++i) append(&inst->queues[withIds && i % 10 == 0 ? 1 : 0], newItem(libraryPath(i).c_str()));
}
