#include "bench/bench_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <x86intrin.h>

#include "abi/param_table.h"
#include "bench/bench_instance.h"
#include "shell/state_chunk.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "shell/entry.h"
#endif

// Sources only ever set this; nothing here clears it, so whoever watches for the next switch has
// to reset it first.
bool newSourceRead = false;
uint64_t sourceReadTicks = 0;

namespace {

// Item i lasts a little over a second, the lengths varying so that the
// switch lands at a different place in the block each time.
double itemSeconds(int32_t i) { return 1.0 + (i % 7) * 0.0123; }

class DecodedSource final : public MediaSource {
public:
    // The frame count is cut to a whole number while length_ keeps the exact seconds: 1.0123 s
    // makes 44642 frames. If the allocation fails, pcm_ stays null and every read delivers 0
    // frames.
    explicit DecodedSource(double seconds) : frames_(static_cast<int64_t>(seconds * kBenchRate)), length_(seconds) {
        pcm_ = static_cast<double*>(std::malloc(static_cast<size_t>(frames_) * 2 * sizeof(double)));
        for (int64_t j = 0; pcm_ && j < frames_; ++j) {
            pcm_[2 * j] = 0.5 * std::sin(0.031 * static_cast<double>(j));
            pcm_[2 * j + 1] = 0.5 * std::cos(0.017 * static_cast<double>(j));
        }
    }
    void destroy() override {
        // The class has no destructor that frees the samples, so they must go before the object
        // does.
        std::free(pcm_);
        delete this;
    }
    int32_t channelCount() override { return 2; }
    double nativeRate() override { return kBenchRate; }
    double lengthSeconds() override { return length_; }
    void readBlock(SourceBlock* block) override {
        uint64_t c0 = __rdtsc();
        copyOut(block);
        sourceReadTicks += __rdtsc() - c0;
    }

private:
    void copyOut(SourceBlock* block) {
        if (!readYet_) newSourceRead = true, readYet_ = true;
        int64_t at = std::llround(block->startSeconds * kBenchRate);
        // Limits the copy to what is left: in a source of 44642 frames, a request for 1024 from
        // 1.0 s starts at 44100 and gets 542. A start outside the audio gets 0. Samples past the
        // copied part are not written, so the reader must go by framesDone.
        int64_t n = pcm_ && at >= 0 && at < frames_ ? std::min<int64_t>(block->framesWanted, frames_ - at) : 0;
        if (n > 0) std::memcpy(block->samples, pcm_ + 2 * at, static_cast<size_t>(n) * 2 * sizeof(double));
        block->framesDone = static_cast<int32_t>(n);
    }
    int64_t frames_;
    double length_;
    double* pcm_;
    bool readYet_ = false;
};

// Paths are "item N"; the number picks the length.
MediaSource* openDecoded(const char* path) {
    // "item 12" gives 12; a null path or one without a space counts as item 0, which lasts 1.0 s.
    const char* digits = path ? std::strrchr(path, ' ') : nullptr;
    return new DecodedSource(itemSeconds(digits ? std::atoi(digits + 1) : 0));
}

double hostValue(double v) { return v; }
void noText(const char*, char* out, int size) {
    if (out && size > 0) out[0] = 0;
}
const char* noFilters() { return "\0"; }
const char* iniFile() { return "bench.ini"; }
void* noWindow() { return nullptr; }
uint8_t anyExtension(const char*, bool) { return 1; }

}  // namespace

VstIntPtr benchHostCallback(AEffect*, int32_t opcode, int32_t index, VstIntPtr, void* ptr, float) {
    // Both magic numbers must match; every other callback request, such as audioMasterAutomate, is
    // answered with 0.
    if (opcode != kHostLookupOpcode || index != kHostLookupIndex || !ptr) return 0;
    // In the order of kHostFunctionNames.
    static void* const functions[kHostFunctionCount] = {
        (void*)hostValue,   (void*)hostValue, (void*)noText,   (void*)noText,       (void*)openDecoded,
        (void*)noFilters, (void*)iniFile,   (void*)noWindow, (void*)anyExtension,
    };
    HostFunction f = hostFunctionNamed(static_cast<const char*>(ptr));
    // An unknown name comes back as kHostFunctionCount, one past the table's end, so it must not
    // be used as a subscript.
    if (f != kHostFunctionCount) return reinterpret_cast<VstIntPtr>(functions[f]);
    return 0;
}

MainFn pluginEntry() {
#ifdef _WIN32
    // Static, so the DLL is loaded on the first call only and stays loaded.
    static HMODULE dll = LoadLibraryA(SEMBRO_DLL_PATH);
    return dll ? reinterpret_cast<MainFn>(reinterpret_cast<void*>(GetProcAddress(dll, "main"))) : nullptr;
#else
    return pluginMain;
#endif
}

std::vector<uint8_t> rotationChunk() {
    PluginInstance* inst = newBenchInstance();
    for (int32_t i = 0; i < kRotationItems; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "item %d", i);
        append(&inst->queues[0], newItem(path));
    }
    inst->paramValues[kParamPlay] = 1.0;
    inst->paramValues[kParamRandom] = 0.0;
    inst->paramValues[kParamIdInterval] = 1.0;
    void* chunk = nullptr;
    int32_t bytes = buildStateChunk(inst, &chunk);
    // Copied before the instance is destroyed, so the result does not depend on its memory. A size
    // of 0 or less gives an empty vector.
    std::vector<uint8_t> copy(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + (bytes > 0 ? bytes : 0));
    deleteBenchInstance(inst);
    return copy;
}

MediaSource* openItem(int32_t n) {
    char path[32];
    // Numbers wrap within the rotation: 70 opens "item 6". The caller owns the source and ends it
    // with destroy().
    std::snprintf(path, sizeof path, "item %d", n % kRotationItems);
    return openDecoded(path);
}
