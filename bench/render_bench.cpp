// The render's cost per frame from an in-memory source, against a bare
// loop that reads the same source and converts the frames to the two float
// outputs with the render's own converter. The ratio of the two is the
// render's own overhead.
#include <benchmark/benchmark.h>

#include <vector>

#include "abi/param_table.h"
#include "bench/bench_instance.h"
#include "engine/convert_frames.h"
#include "engine/render.h"

static void perFrame(benchmark::State& state, int64_t frames) {
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(frames),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

static void BM_ProcessReplacing(benchmark::State& state) {
    int32_t frames = static_cast<int32_t>(state.range(0));
    PluginInstance* inst = newBenchInstance();
    inst->paramValues[kParamPlay] = 1.0;
    inst->sampleRate = 44100.0;
    inst->currentSource = new MemorySource;
    inst->currentQueue = 0;
    std::vector<float> left(frames), right(frames);
    float* outputs[2] = {left.data(), right.data()};
    for (auto _ : state) {
        processReplacing(&inst->effect, nullptr, outputs, frames);
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
    deleteBenchInstance(inst);
}

static void BM_RenderReferenceLoop(benchmark::State& state) {
    int32_t frames = static_cast<int32_t>(state.range(0));
    MemorySource* source = new MemorySource;
    std::vector<double> samples(2 * static_cast<size_t>(frames));
    std::vector<float> left(frames), right(frames);
    double position = 0.0, rate = 44100.0;
    for (auto _ : state) {
        SourceBlock block = stereoRequest(position, rate, frames, samples.data());
        source->readBlock(&block);
        convertFrames(samples.data(), left.data(), right.data(), block.framesDone);
        position += block.framesDone / rate;
        benchmark::ClobberMemory();
    }
    perFrame(state, frames);
    source->destroy();
}

BENCHMARK(BM_ProcessReplacing)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_RenderReferenceLoop)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK_MAIN();
