// Reading a media source at another rate through libsoxr, per output frame,
// against reading it at its own rate (a copy) in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "host/media/media_source.h"
#include "host/media/wav_writer.h"

namespace {

// Ten seconds of 16-bit stereo at clipRate, held in memory.
MediaSource* tenSeconds(uint32_t clipRate) {
    std::vector<double> samples(size_t(clipRate) * 10 * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        samples[2 * i] = 0.4 * std::sin(double(i) * 0.05) + 0.1 * std::sin(double(i) * 1.3);
        samples[2 * i + 1] = 0.4 * std::cos(double(i) * 0.031);
    }
    WavLayout layout;
    layout.rate = clipRate;
    std::vector<uint8_t> bytes;
    encodeWav(layout, samples.data(), int64_t(samples.size() / 2), &bytes);
    return openMediaSourceFromBytes(bytes.data(), bytes.size(), nullptr);
}

void report(benchmark::State& state, double rate, int64_t frames) {
    state.counters["ns_per_frame"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_real_time"] = benchmark::Counter(double(frames) / rate, benchmark::Counter::kIsRate);
}

// Sequential reads of 512 frames, as the plug-in makes them, starting over
// at the end.
void readSource(benchmark::State& state, uint32_t clipRate, double rate) {
    MediaSource* source = tenSeconds(clipRate);
    std::vector<double> out(2 * 512);
    double position = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        SourceBlock block = stereoRequest(position, rate, 512, out.data());
        source->readBlock(&block);
        position = block.framesDone < 512 ? 0 : position + block.framesDone / rate;
        frames += block.framesDone;
        benchmark::DoNotOptimize(out.data());
    }
    report(state, rate, frames);
    source->destroy();
}

void BM_ReadSource(benchmark::State& state) { readSource(state, uint32_t(state.range(0)), double(state.range(1))); }

}  // namespace

BENCHMARK(BM_ReadSource)->Args({44100, 44100})->Args({48000, 44100})->Args({44100, 48000})->Args({22050, 44100})->Args({96000, 44100});
// A ratio that is no simple fraction.
BENCHMARK_CAPTURE(readSource, interpolated_44100_to_44100_5, 44100, 44100.5);
BENCHMARK_MAIN();
