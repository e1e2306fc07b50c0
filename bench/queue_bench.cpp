// Each queue operation at 10,000, 100,000 and 1,000,000 entries. Filling
// reports the cost per entry (linear when the buffer grows geometrically);
// the single operations that shift or scan the queue report their whole
// time, which grows like the count. A std::vector filled the same way is
// the reference measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/play_queue.h"

namespace {

char itemText[] = "D:\\Radio Library\\Rock\\Artist 1\\Album 2\\1 - Blue Sky.mp3";
Item anItem = itemText;  // entries are pointers: one item many times measures the queue alone

void perItem(benchmark::State& state, int64_t items) {
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(items),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void filled(PlayQueue* q, int32_t n) {
    initQueue(q);
    for (int32_t i = 0; i < n; ++i) append(q, anItem);
}

void BM_QueueAppend(benchmark::State& state) {
    int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        PlayQueue q;
        filled(&q, n);
        benchmark::DoNotOptimize(entries(&q));
        clear(&q, false);
    }
    perItem(state, n);
}

void BM_QueueReferenceVector(benchmark::State& state) {
    int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<Item> v;
        for (int32_t i = 0; i < n; ++i) v.push_back(anItem);
        benchmark::DoNotOptimize(v.data());
    }
    perItem(state, n);
}

// Emptying from the back, one removal at a time, through every shrink.
void BM_QueueRemoveAll(benchmark::State& state) {
    int32_t n = static_cast<int32_t>(state.range(0));
    PlayQueue q;
    for (auto _ : state) {
        state.PauseTiming();
        filled(&q, n);
        state.ResumeTiming();
        for (int32_t i = n - 1; i >= 0; --i) removeAt(&q, i, false);
    }
    perItem(state, n);
}

// One operation on a queue of n entries; the state is restored inside the
// iteration by the opposite operation, measured with it.
void BM_QueueInsertRemoveFront(benchmark::State& state) {
    int32_t n = static_cast<int32_t>(state.range(0));
    PlayQueue q;
    filled(&q, n);
    for (auto _ : state) {
        insertAt(&q, 0, anItem);
        removeAt(&q, 0, false);
    }
    clear(&q, false);
}

// What an insert and a removal at the front must do at least: shift the
// whole array up by one entry and back down.
void BM_QueueReferenceMemmove(benchmark::State& state) {
    int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<Item> v(static_cast<size_t>(n) + 1, anItem);
    for (auto _ : state) {
        std::memmove(v.data() + 1, v.data(), sizeof(Item) * static_cast<size_t>(n));
        v[0] = anItem;
        std::memmove(v.data(), v.data() + 1, sizeof(Item) * static_cast<size_t>(n));
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
}

void BM_QueueMoveFrontToBack(benchmark::State& state) {
    int32_t n = static_cast<int32_t>(state.range(0));
    PlayQueue q;
    filled(&q, n);
    for (auto _ : state) moveEntry(&q, 0, n - 1);
    clear(&q, false);
}

void BM_QueueFindLast(benchmark::State& state) {
    int32_t n = static_cast<int32_t>(state.range(0));
    PlayQueue q;
    filled(&q, n - 1);
    char last[] = "last";
    append(&q, last);
    for (auto _ : state) benchmark::DoNotOptimize(find(&q, last));
    clear(&q, false);
}

}  // namespace

#define SIZES Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_QueueAppend)->SIZES;
BENCHMARK(BM_QueueReferenceVector)->SIZES;
BENCHMARK(BM_QueueRemoveAll)->SIZES;
BENCHMARK(BM_QueueInsertRemoveFront)->SIZES;
BENCHMARK(BM_QueueReferenceMemmove)->SIZES;
BENCHMARK(BM_QueueMoveFrontToBack)->SIZES;
BENCHMARK(BM_QueueFindLast)->SIZES;
BENCHMARK_MAIN();
