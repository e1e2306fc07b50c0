// processReplacing as a host sees it (bench_host.h): items of about a
// second, so that a switch lands inside a block about once a second, from
// sources like a host's. effIdle runs between blocks as a host's idle timer
// would, untimed.
//
// The floor is a convert-only loop in the same process: two float
// conversions and stores per frame from a block of doubles, no source copy.
// The render's own time is its block's time less the time spent inside the
// source's reads. Blocks are timed one by one with the time-stamp counter,
// so the median block and the worst block with a switch come out of the
// same run.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_host.h"
#include "engine/convert_frames.h"
#include "shell/params.h"

namespace {

constexpr int32_t kIdleEveryFrames = 2048;  // about every 46 ms at 44.1 kHz
constexpr double kSecondsPerRun = 60.0;

// Seconds per time-stamp tick, measured once against the steady clock.
double secondsPerTick() {
    static double perTick = [] {
        auto t0 = std::chrono::steady_clock::now();
        uint64_t c0 = __rdtsc();
        while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(50)) {
        }
        uint64_t c1 = __rdtsc();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return s / static_cast<double>(c1 - c0);
    }();
    return perTick;
}

struct Outputs {
    std::vector<float> left, right;
    float* channels[2];
    explicit Outputs(int32_t frames) : left(frames), right(frames), channels{left.data(), right.data()} {}
};

struct BlockTimes {
    std::vector<uint64_t> all, switching;
};

double median(std::vector<uint64_t> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return static_cast<double>(v[v.size() / 2]);
}

void report(benchmark::State& state, const BlockTimes& t, int32_t frames) {
    uint64_t total = 0;
    for (uint64_t c : t.all) total += c;
    double perTick = secondsPerTick();
    double med = median(t.all);
    state.counters["per_frame"] = static_cast<double>(total) * perTick / (static_cast<double>(t.all.size()) * frames);
    state.counters["median_block_us"] = med * perTick * 1e6;
    if (!t.switching.empty()) {
        uint64_t worst = *std::max_element(t.switching.begin(), t.switching.end());
        state.counters["switches"] = static_cast<double>(t.switching.size());
        state.counters["switch_median_x"] = median(t.switching) / med;
        state.counters["switch_worst_x"] = static_cast<double>(worst) / med;
    }
}

// Two conversions and stores per frame, from a block of doubles that stays
// in cache: what no render can beat.
__attribute__((noinline)) void convertBlock(const double* samples, float* left, float* right, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) {
        left[j] = static_cast<float>(samples[2 * j]);
        right[j] = static_cast<float>(samples[2 * j + 1]);
    }
}

#if defined(__i386__)
// The same loop on the x87 unit, as the i686 default target builds it: the
// conversion alone, x87 against SSE2, in one process.
__attribute__((noinline, target("fpmath=387"))) void convertBlockX87(const double* samples, float* left, float* right,
                                                                       int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) {
        left[j] = static_cast<float>(samples[2 * j]);
        right[j] = static_cast<float>(samples[2 * j + 1]);
    }
}
#endif

// Blocks of the floor timed between the render's blocks, so that the ratio
// sees the same machine load as the render.
// The render's own converter is timed the same way beside it.
struct Floor {
    std::vector<double> samples;
    Outputs out;
    uint64_t ticks = 0, renderConvertTicks = 0;
    explicit Floor(int32_t frames) : samples(2 * static_cast<size_t>(frames), 0.25), out(frames) {}
    void block(int32_t frames) {
        uint64_t c0 = __rdtsc();
        convertBlock(samples.data(), out.left.data(), out.right.data(), frames);
        uint64_t c1 = __rdtsc();
        benchmark::ClobberMemory();
        uint64_t c2 = __rdtsc();
        convertFrames(samples.data(), out.left.data(), out.right.data(), frames);
        uint64_t c3 = __rdtsc();
        benchmark::ClobberMemory();
        ticks += c1 - c0;
        renderConvertTicks += c3 - c2;
    }
};

// One instance playing the rotation from its start, as a host would.
class Player {
public:
    Player(MainFn entry, const std::vector<uint8_t>& chunk, int32_t frames)
        : effect_(entry ? entry(benchHostCallback) : nullptr), out_(frames), frames_(frames),
          idleEvery_(std::max(1, kIdleEveryFrames / frames)) {
        if (!effect_) return;
        dispatch(effOpen, 0, nullptr, 0.0f);
        dispatch(effSetSampleRate, 0, nullptr, static_cast<float>(kBenchRate));
        dispatch(effSetChunk, static_cast<VstIntPtr>(chunk.size()), const_cast<uint8_t*>(chunk.data()), 0.0f);
        effect_->setParameter(effect_, kParamPlay, 1.0f);
        dispatch(effMainsChanged, 1, nullptr, 0.0f);
        while (blocks_ < static_cast<int64_t>(2 * kBenchRate / frames)) block();  // two items to warm up
    }
    ~Player() {
        if (!effect_) return;
        dispatch(effMainsChanged, 0, nullptr, 0.0f);
        dispatch(effClose, 0, nullptr, 0.0f);
    }
    bool ready() const { return effect_ != nullptr; }

    // Ticks of one processReplacing; effIdle before it, untimed, as often
    // as a host's idle timer would come. sourceReadTicks then holds the
    // block's time inside the source.
    uint64_t block() {
        if (blocks_++ % idleEvery_ == 0) dispatch(effIdle, 0, nullptr, 0.0f);
        newSourceRead = false;
        sourceReadTicks = 0;
        uint64_t c0 = __rdtsc();
        effect_->processReplacing(effect_, nullptr, out_.channels, frames_);
        uint64_t ticks = __rdtsc() - c0;
        benchmark::DoNotOptimize(out_.left[frames_ - 1]);
        return ticks;
    }

private:
    void dispatch(int32_t opcode, VstIntPtr value, void* ptr, float opt) {
        effect_->dispatcher(effect_, opcode, 0, value, ptr, opt);
    }
    AEffect* effect_;
    Outputs out_;
    int32_t frames_;
    int32_t idleEvery_;
    int64_t blocks_ = 0;
};

// Each switch's cost is its cheapest of three plays of the same rotation,
// each by a fresh instance: what every play pays stays, an interrupted block
// drops out. The raw worst is reported beside it.
constexpr int kPlays = 3;

double worstCheapestSwitch(const std::vector<uint64_t> (&plays)[kPlays]) {
    size_t switches = plays[0].size();
    for (const auto& p : plays) switches = std::min(switches, p.size());
    uint64_t worst = 0;
    for (size_t i = 0; i < switches; ++i) {
        uint64_t cheapest = plays[0][i];
        for (const auto& p : plays) cheapest = std::min(cheapest, p[i]);
        worst = std::max(worst, cheapest);
    }
    return static_cast<double>(worst);
}

void BM_SwitchingRender(benchmark::State& state) {
    int32_t frames = static_cast<int32_t>(state.range(0));
    // First: linked in natively, the chunk's helper instance shares the
    // plug-in's host functions, which the entry then sets to ours.
    std::vector<uint8_t> chunk = rotationChunk();
    MainFn entry = pluginEntry();
    std::unique_ptr<Player> player(new Player(entry, chunk, frames));
    if (!player->ready()) {
        state.SkipWithError("cannot make the plug-in");
        return;
    }
    BlockTimes times;
    times.all.reserve(static_cast<size_t>(state.max_iterations));
    std::vector<uint64_t> playSwitches[kPlays];
    int64_t perPlay = state.max_iterations / kPlays, inPlay = 0;
    int play = 0;
    double perTick = secondsPerTick();
    Floor floor(frames);
    uint64_t renderTicks = 0, inSourceTicks = 0;
    for (auto _ : state) {
        if (inPlay == perPlay && play + 1 < kPlays) {
            player.reset();  // the old instance goes before the new one starts
            player.reset(new Player(entry, chunk, frames));
            ++play, inPlay = 0;
        }
        uint64_t ticks = player->block();
        ++inPlay;
        state.SetIterationTime(static_cast<double>(ticks) * perTick);
        times.all.push_back(ticks);
        renderTicks += ticks;
        inSourceTicks += sourceReadTicks;
        if (newSourceRead) times.switching.push_back(ticks), playSwitches[play].push_back(ticks);
        floor.block(frames);
    }
    report(state, times, frames);
    state.counters["vs_floor"] = static_cast<double>(renderTicks) / static_cast<double>(floor.ticks);
    state.counters["in_source_share"] = static_cast<double>(inSourceTicks) / static_cast<double>(renderTicks);
    // The same sources' reads as timed inside this render, plus the floor's
    // conversion: "source + convert" on the very memory the render reads.
    state.counters["vs_own_source_and_floor"] =
        static_cast<double>(renderTicks) / static_cast<double>(inSourceTicks + floor.ticks);
    state.counters["own_vs_floor"] = static_cast<double>(renderTicks - inSourceTicks) / static_cast<double>(floor.ticks);
    state.counters["render_convert_vs_floor"] =
        static_cast<double>(floor.renderConvertTicks) / static_cast<double>(floor.ticks);
    if (!times.switching.empty()) {
        state.counters["switch_worst_raw_x"] = state.counters["switch_worst_x"];
        state.counters["switch_worst_x"] = worstCheapestSwitch(playSwitches) / median(times.all);
    }
}

using ConvertFn = void (*)(const double*, float*, float*, int32_t);

void convertFloor(benchmark::State& state, ConvertFn convert) {
    int32_t frames = static_cast<int32_t>(state.range(0));
    std::vector<double> samples(2 * static_cast<size_t>(frames));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5 * std::sin(0.031 * static_cast<double>(i));
    Outputs out(frames);
    BlockTimes times;
    times.all.reserve(static_cast<size_t>(state.max_iterations));
    double perTick = secondsPerTick();
    for (auto _ : state) {
        uint64_t c0 = __rdtsc();
        convert(samples.data(), out.left.data(), out.right.data(), frames);
        uint64_t ticks = __rdtsc() - c0;
        benchmark::ClobberMemory();
        state.SetIterationTime(static_cast<double>(ticks) * perTick);
        times.all.push_back(ticks);
    }
    report(state, times, frames);
}

void BM_ConvertFloor(benchmark::State& state) { convertFloor(state, convertBlock); }
#if defined(__i386__)
void BM_ConvertFloorX87(benchmark::State& state) { convertFloor(state, convertBlockX87); }
#endif

// The least any render can do with these sources: read the items one
// after the other and convert (with the render's converter), no locks, no
// clocks, no second pass. The
// next source is opened, untimed, as soon as one starts, as the scheduler
// does with items shorter than its lead, so two decoded items are alive.

void BM_SourceThenConvert(benchmark::State& state) {
    int32_t frames = static_cast<int32_t>(state.range(0));
    std::vector<double> samples(2 * static_cast<size_t>(frames));
    Outputs out(frames);
    BlockTimes times;
    times.all.reserve(static_cast<size_t>(state.max_iterations));
    double perTick = secondsPerTick();
    int32_t item = 0;
    MediaSource* source = openItem(item);
    MediaSource* next = openItem(item + 1);
    double position = 0;
    for (auto _ : state) {
        uint64_t c0 = __rdtsc();
        SourceBlock block = stereoRequest(position, kBenchRate, frames, samples.data());
        source->readBlock(&block);
        convertFrames(samples.data(), out.left.data(), out.right.data(), block.framesDone);
        position += block.framesDone / kBenchRate;
        uint64_t ticks = __rdtsc() - c0;
        benchmark::ClobberMemory();
        if (block.framesDone < frames) {
            source->destroy();
            source = next;
            next = openItem(++item + 1);
            position = 0;
        }
        state.SetIterationTime(static_cast<double>(ticks) * perTick);
        times.all.push_back(ticks);
    }
    source->destroy();
    next->destroy();
    report(state, times, frames);
}

// A minute of audio per run, whatever the block size.
void registerAll() {
    for (int32_t frames : {64, 512, 4096}) {
        int64_t blocks = static_cast<int64_t>(kSecondsPerRun * kBenchRate / frames);
        benchmark::RegisterBenchmark("BM_SwitchingRender", BM_SwitchingRender)
            ->Arg(frames)->Iterations(blocks)->UseManualTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_ConvertFloor", BM_ConvertFloor)
            ->Arg(frames)->Iterations(blocks)->UseManualTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_SourceThenConvert", BM_SourceThenConvert)
            ->Arg(frames)->Iterations(blocks)->UseManualTime()->Unit(benchmark::kMicrosecond);
#if defined(__i386__)
        benchmark::RegisterBenchmark("BM_ConvertFloorX87", BM_ConvertFloorX87)
            ->Arg(frames)->Iterations(blocks)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif
    }
}

const bool registered = (registerAll(), true);

}  // namespace
