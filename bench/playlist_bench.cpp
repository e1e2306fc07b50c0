// Per-item costs at 10,000, 100,000 and (file reading aside) 1,000,000
// items. Each case reports "per_item" (seconds per item); references
// measured in the same run (a single scan of the same bytes, a memcpy of the
// chunk) stand beside the cases they bound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_instance.h"
#include "engine/item_table.h"
#include "engine/playback_commands.h"
#include "engine/selection_index.h"
#include "playlist/list_filter.h"
#include "playlist/m3u.h"
#include "playlist/ordering.h"
#include "shell/state_chunk.h"

static void perItem(benchmark::State& state, int64_t items) {
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(items),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

static int32_t itemCount(const PluginInstance* inst) { return count(&inst->queues[0]) + count(&inst->queues[1]); }

// --- Filter pass against one scan of the same bytes ---

static void BM_FilterTwoWords(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    for (auto _ : state) {
        rebuildRowMap(inst, "rock night");
        benchmark::DoNotOptimize(inst->rowMap.usedBytes);
    }
    perItem(state, itemCount(inst));
    state.counters["rows"] = inst->rowMap.usedBytes / 4;
    deleteBenchInstance(inst);
}

static void BM_FilterReferenceScan(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    for (auto _ : state) {
        int32_t hits = 0;
        for (PlayQueue& q : inst->queues) {
            Item* e = entries(&q);
            for (int32_t i = 0; i < count(&q); ++i) hits += std::strchr(e[i], '\x01') != nullptr;  // absent byte
        }
        benchmark::DoNotOptimize(hits);
    }
    perItem(state, itemCount(inst));
    deleteBenchInstance(inst);
}

// --- Ordering: each round starts from the same unsorted order ---

static void reorderBench(benchmark::State& state, Reorder how) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    std::vector<Item> original[2];
    for (int q = 0; q < 2; ++q) original[q].assign(entries(&inst->queues[q]), entries(&inst->queues[q]) + count(&inst->queues[q]));
    for (auto _ : state) {
        state.PauseTiming();
        for (int q = 0; q < 2; ++q) std::memcpy(entries(&inst->queues[q]), original[q].data(), original[q].size() * sizeof(Item));
        state.ResumeTiming();
        reorderQueues(inst, how);
    }
    perItem(state, itemCount(inst));
    deleteBenchInstance(inst);
}
static void BM_SortByFileName(benchmark::State& s) { reorderBench(s, Reorder::ByFileName); }
static void BM_SortByPath(benchmark::State& s) { reorderBench(s, Reorder::ByPath); }
static void BM_Shuffle(benchmark::State& s) { reorderBench(s, Reorder::Shuffle); }

// The same items in a fixed scrambled order, so that reading them in turn
// goes all over the library's memory.
static std::vector<Item> scrambledItems(PluginInstance* inst) {
    std::vector<Item> items;
    for (PlayQueue& q : inst->queues) items.insert(items.end(), entries(&q), entries(&q) + count(&q));
    uint32_t r = 12345;
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[(r = r * 1664525u + 1013904223u) % i]);
    return items;
}

// What any comparison sort of these items does at least: n log2 n key
// comparisons, each reading a string somewhere in the library (here against
// one key from the middle of it).
static void BM_SortReferenceCompares(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    std::vector<Item> items = scrambledItems(inst);
    std::string pivot = libraryPath(static_cast<int32_t>(state.range(0) / 2));
    int passes = static_cast<int>(std::ceil(std::log2(static_cast<double>(items.size()))));
    for (auto _ : state) {
        int32_t below = 0;
        for (int p = 0; p < passes; ++p)
            for (Item item : items) below += std::strcmp(item, pivot.c_str()) < 0;
        benchmark::DoNotOptimize(below);
    }
    perItem(state, itemCount(inst));
    deleteBenchInstance(inst);
}

// --- References for the linear commands: the queues' entries read once in
// a scrambled order (what a shuffle must touch), and copied once (what a
// command that rebuilds the queues must read and write) ---

static void BM_EntriesReferenceScrambledRead(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    std::vector<int32_t> at[2];
    uint32_t r = 777;
    for (int q = 0; q < 2; ++q) {
        at[q].resize(static_cast<size_t>(count(&inst->queues[q])));
        for (size_t i = 0; i < at[q].size(); ++i) at[q][i] = static_cast<int32_t>(i);
        for (size_t i = at[q].size(); i > 1; --i) std::swap(at[q][i - 1], at[q][(r = r * 1664525u + 1013904223u) % i]);
    }
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (int q = 0; q < 2; ++q) {
            const Item* e = entries(&inst->queues[q]);
            for (int32_t i : at[q]) sum += reinterpret_cast<uintptr_t>(e[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    perItem(state, itemCount(inst));
    deleteBenchInstance(inst);
}

static void BM_EntriesReferenceCopy(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), false);
    std::vector<Item> spare(static_cast<size_t>(itemCount(inst)));
    for (auto _ : state) {
        Item* to = spare.data();
        for (PlayQueue& q : inst->queues) {
            std::memcpy(to, entries(&q), sizeof(Item) * static_cast<size_t>(count(&q)));
            to += count(&q);
        }
        benchmark::ClobberMemory();
    }
    perItem(state, itemCount(inst));
    deleteBenchInstance(inst);
}

// The memory a selection command touches at least: every entry of the
// queues looked up once in a table of the selected items.
static void BM_SelectionReferenceLookup(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), false);
    ItemTable table = {};
    int32_t n = count(&inst->queues[0]);
    if (!initItemTable(&table, (n + 9) / 10)) state.SkipWithError("no memory");
    for (int32_t i = 0; i < n; i += 10) insertFirst(&table, get(&inst->queues[0], i), i / 10);
    // The entries read straight from the array, as the commands read them: a
    // call to get() per entry would add a cost that does not grow with size.
    for (auto _ : state) {
        int32_t found = 0;
        for (PlayQueue& q : inst->queues) {
            const Item* e = entries(&q);
            for (int32_t i = 0, size = count(&q); i < size; ++i) found += lookupItem(&table, e[i]) >= 0;
        }
        benchmark::DoNotOptimize(found);
    }
    perItem(state, itemCount(inst));
    releaseItemTable(&table);
    deleteBenchInstance(inst);
}

// The memory a selection command allocates and writes besides: each round
// builds the table of the selected items, looks every entry up, marks where
// each one stands, and (unless `tableOnly`, as when carrying a list's
// selection) writes the kept entries and then the selected ones into a fresh
// queue of the same size, allocated as the commands allocate theirs.
static void selectionReferenceRebuild(benchmark::State& state, bool tableOnly) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), false);
    PlayQueue* from = &inst->queues[0];
    int32_t n = count(from);
    std::vector<Item> selected;
    for (int32_t i = 0; i < n; i += 10) selected.push_back(get(from, i));
    int32_t chosen = static_cast<int32_t>(selected.size());
    std::vector<uint8_t> wanted(static_cast<size_t>(n));
    for (auto _ : state) {
        ItemTable table = {};
        bool ok = initItemTable(&table, chosen);
        FoundItem* found = static_cast<FoundItem*>(std::malloc(sizeof(FoundItem) * static_cast<size_t>(chosen)));
        uint8_t* taken = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n) + 1, 1));
        PlayQueue fresh;
        initQueue(&fresh);
        if (!ok || !found || !taken || (!tableOnly && !setCount(&fresh, n))) state.SkipWithError("no memory");
        for (int32_t j = 0; j < chosen; ++j) insertFirst(&table, selected[j], j);
        const Item* e = entries(from);
        if (tableOnly) {
            for (int32_t i = 0; i < n; ++i) wanted[i] = lookupItem(&table, e[i]) >= 0;
        } else {
            for (int32_t i = 0; i < n; ++i) {
                int32_t j = lookupItem(&table, e[i]);
                if (j < 0) continue;
                found[j] = FoundItem{0, i};
                taken[i] = kEntryGoes;
            }
            Item* to = entries(&fresh);
            int32_t at = 0;
            for (int32_t i = 0; i < n; ++i)
                if (!taken[i]) to[at++] = e[i];
            for (int32_t j = 0; j < chosen; ++j) to[at++] = selected[found[j].index];
        }
        benchmark::DoNotOptimize(entries(&fresh));
        benchmark::DoNotOptimize(wanted.data());
        benchmark::ClobberMemory();
        releaseGrowBuffer(&fresh.buffer);
        std::free(taken);
        std::free(found);
        releaseItemTable(&table);
    }
    perItem(state, itemCount(inst));
    deleteBenchInstance(inst);
}
static void BM_SelectionReferenceRebuild(benchmark::State& s) { selectionReferenceRebuild(s, false); }
static void BM_SelectionReferenceFreshTable(benchmark::State& s) { selectionReferenceRebuild(s, true); }

// --- Selection commands on every tenth item (10,000 of 100,000) ---

static std::vector<Item> everyTenth(PluginInstance* inst) {
    std::vector<Item> selected;
    for (int32_t i = 0; i < count(&inst->queues[0]); i += 10) selected.push_back(get(&inst->queues[0], i));
    return selected;
}

static void moveBench(benchmark::State& state, int32_t command) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), false);
    std::vector<Item> selected = everyTenth(inst);
    for (auto _ : state) applySelectionCommand(inst, command, selected.data(), static_cast<int32_t>(selected.size()));
    perItem(state, itemCount(inst));
    state.counters["selected"] = static_cast<double>(selected.size());
    deleteBenchInstance(inst);
}
static void BM_Prolong(benchmark::State& s) { moveBench(s, kCmdProlong); }
static void BM_PlayNext(benchmark::State& s) { moveBench(s, kCmdPlayNext); }

// Every tenth item to the ID queue and back: two commands per round.
static void BM_SetTypeBothWays(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), false);
    std::vector<Item> selected = everyTenth(inst);
    int32_t n = static_cast<int32_t>(selected.size());
    for (auto _ : state) {
        applySelectionCommand(inst, kCmdSetTypeId, selected.data(), n);
        applySelectionCommand(inst, kCmdSetTypeNormal, selected.data(), n);
    }
    perItem(state, 2 * static_cast<int64_t>(itemCount(inst)));
    deleteBenchInstance(inst);
}

// The editor's list after the front item went back, every tenth row selected.
static void BM_CarrySelection(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), false);
    int32_t n = count(&inst->queues[0]);
    std::vector<Item> before(entries(&inst->queues[0]), entries(&inst->queues[0]) + n), after(before);
    std::rotate(after.begin(), after.begin() + 1, after.end());
    std::vector<uint8_t> selected(static_cast<size_t>(n)), wanted(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; r += 10) selected[r] = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(carrySelection(before.data(), selected.data(), n, after.data(), n, wanted.data()));
    perItem(state, n);
    deleteBenchInstance(inst);
}

static void BM_Remove(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        clear(&inst->queues[0], true);
        fillLibrary(inst, n, false);
        std::vector<Item> selected = everyTenth(inst);
        state.ResumeTiming();
        applySelectionCommand(inst, kCmdRemove, selected.data(), static_cast<int32_t>(selected.size()));
    }
    perItem(state, n);
    deleteBenchInstance(inst);
}

// --- State chunk against a memcpy of the same bytes ---

static void BM_ChunkBuild(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    void* chunk = nullptr;
    int32_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = buildStateChunk(inst, &chunk));
    perItem(state, itemCount(inst));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    deleteBenchInstance(inst);
}

static void BM_ChunkLoad(benchmark::State& state) {
    PluginInstance* source = newBenchInstance();
    fillLibrary(source, static_cast<int32_t>(state.range(0)), true);
    void* chunk = nullptr;
    int32_t bytes = buildStateChunk(source, &chunk);
    std::vector<uint8_t> copy(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + bytes);
    PluginInstance* inst = newBenchInstance();
    for (auto _ : state) loadStateChunk(inst, copy.data(), bytes);
    perItem(state, itemCount(source));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    deleteBenchInstance(inst);
    deleteBenchInstance(source);
}

static void BM_ChunkReferenceMemcpy(benchmark::State& state) {
    PluginInstance* source = newBenchInstance();
    fillLibrary(source, static_cast<int32_t>(state.range(0)), true);
    void* chunk = nullptr;
    int32_t bytes = buildStateChunk(source, &chunk);
    std::vector<uint8_t> to(static_cast<size_t>(bytes));
    for (auto _ : state) {
        std::memcpy(to.data(), chunk, static_cast<size_t>(bytes));
        benchmark::ClobberMemory();
    }
    perItem(state, itemCount(source));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    deleteBenchInstance(source);
}

// --- M3U files ---

// The program's own temporary folder: TEMP under Windows (Wine included).
static std::string benchFile(const char* name) {
#ifdef _WIN32
    const char* tmp = std::getenv("TEMP");
    return std::string(tmp && *tmp ? tmp : ".") + "\\" + name;
#else
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
#endif
}

static void BM_M3uWrite(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    std::string path = benchFile("sembro_bench_write.m3u");
    for (auto _ : state)
        if (!writePlaylist(inst, path.c_str())) state.SkipWithError("cannot write");
    perItem(state, itemCount(inst));
    std::remove(path.c_str());
    deleteBenchInstance(inst);
}

// Every entry is tried as written and beside the playlist: two failed opens.
static void BM_M3uRead(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    std::string path = benchFile("sembro_bench_read.m3u");
    writePlaylist(inst, path.c_str());
    int32_t n = itemCount(inst);
    for (auto _ : state) {
        state.PauseTiming();
        clear(&inst->queues[0], true);
        clear(&inst->queues[1], true);
        state.ResumeTiming();
        readPlaylist(inst, path.c_str());
    }
    perItem(state, n);
    std::remove(path.c_str());
    deleteBenchInstance(inst);
}

static bool nothingExists(void*, const char*) { return false; }

// The same without the file system: line handling alone.
static void BM_M3uParseInMemory(benchmark::State& state) {
    PluginInstance* inst = newBenchInstance();
    fillLibrary(inst, static_cast<int32_t>(state.range(0)), true);
    std::string text;
    for (int q = 0; q < 2; ++q) {
        text += "#SEMBROLINAT_CAT=" + std::to_string(q) + "\r\n";
        for (int32_t i = 0; i < count(&inst->queues[q]); ++i) text += std::string(get(&inst->queues[q], i)) + "\r\n";
    }
    int32_t n = itemCount(inst);
    for (auto _ : state) {
        state.PauseTiming();
        clear(&inst->queues[0], true);
        clear(&inst->queues[1], true);
        state.ResumeTiming();
        MemoryLines lines = {text.data(), text.size()};
        PlaylistInput input = {nextMemoryLine, &lines, nothingExists, nullptr};
        readPlaylistLines(inst, &input, "");
    }
    perItem(state, n);
    deleteBenchInstance(inst);
}

#define SIZES Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
#define SIZES_TO_1M Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_FilterTwoWords)->SIZES_TO_1M;
BENCHMARK(BM_FilterReferenceScan)->SIZES_TO_1M;
BENCHMARK(BM_SortByFileName)->SIZES_TO_1M;
BENCHMARK(BM_SortByPath)->SIZES_TO_1M;
BENCHMARK(BM_Shuffle)->SIZES_TO_1M;
BENCHMARK(BM_SortReferenceCompares)->SIZES_TO_1M;
BENCHMARK(BM_EntriesReferenceScrambledRead)->SIZES_TO_1M;
BENCHMARK(BM_EntriesReferenceCopy)->SIZES_TO_1M;
BENCHMARK(BM_SelectionReferenceLookup)->SIZES_TO_1M;
BENCHMARK(BM_SelectionReferenceRebuild)->SIZES_TO_1M;
BENCHMARK(BM_SelectionReferenceFreshTable)->SIZES_TO_1M;
BENCHMARK(BM_Remove)->SIZES_TO_1M;
BENCHMARK(BM_Prolong)->SIZES_TO_1M;
BENCHMARK(BM_PlayNext)->SIZES_TO_1M;
BENCHMARK(BM_SetTypeBothWays)->SIZES_TO_1M;
BENCHMARK(BM_CarrySelection)->SIZES_TO_1M;
BENCHMARK(BM_ChunkBuild)->SIZES_TO_1M;
BENCHMARK(BM_ChunkLoad)->SIZES_TO_1M;
BENCHMARK(BM_ChunkReferenceMemcpy)->SIZES_TO_1M;
BENCHMARK(BM_M3uWrite)->SIZES_TO_1M;
// Reading touches the file system for every entry: 10k and 100k only.
BENCHMARK(BM_M3uRead)->SIZES;
BENCHMARK(BM_M3uParseInMemory)->SIZES_TO_1M;
BENCHMARK_MAIN();
