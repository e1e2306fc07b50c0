// Instances made, played and closed many times over, one after another and
// many at once: nothing may be left behind, neither sources nor heap
// memory nor window-system objects.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "host/plugin/contract_checks.h"
#include "host/plugin/host_services.h"
#include "host/torture/torture.h"
#include "host/plugin/tracked_source.h"

namespace {

constexpr int kCycles = 100;
constexpr int kAtOnce = 33;
// Wine's heap keeps small free lists and the C runtime caches a little per
// thread; more than this left after the last effClose is a leak.
constexpr int64_t kHeapToleranceBytes = 64 * 1024;

struct Footprint {
    int64_t heapBytes = 0;
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
};

int64_t heapBytesInUse() {
    HANDLE heaps[256];
    DWORD count = GetProcessHeaps(256, heaps);
    int64_t total = 0;
    for (DWORD h = 0; h < count && h < 256; ++h) {
        if (!HeapLock(heaps[h])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[h], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heaps[h]);
    }
    return total;
}

Footprint measure() {
    resetHostServices();  // the host's own notes grow with every main
    releaseSourceTombstones();
    Footprint f;
    f.heapBytes = heapBytesInUse();
    f.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    f.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    return f;
}

// A few blocks with idle between them, so that sources are opened and played.
void playAFewBlocks(TortureRun* run, AEffect* effect) {
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    float rate = rates[randomInt(run, 0, 3)];
    int32_t block = randomInt(run, 1, 2048);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effect, effSetBlockSize, 0, block);
    dispatch(effect, effMainsChanged, 0, 1);
    std::vector<float> left, right;
    for (int i = randomInt(run, 2, 6); i > 0; --i) {
        dispatch(effect, effIdle);
        renderChecked(run, effect, block, rate, &left, &right);
    }
    dispatch(effect, effMainsChanged, 0, 0);
}

AEffect* playingInstance(TortureRun* run) {
    AEffect* effect = openInstance(run);
    if (!effect) return nullptr;
    std::vector<std::string> normal = run->normal, ids = run->ids;
    std::shuffle(normal.begin(), normal.end(), run->rng);
    loadQueues(run, effect, normal, ids);
    playAFewBlocks(run, effect);
    return effect;
}

}  // namespace

void tortureLifecycle(TortureRun* run) {
    // One cycle first: the runtime's and the window system's one-time setup is not a leak.
    closeInstance(run, playingInstance(run));
    Footprint before = measure();

    for (int cycle = 0; cycle < kCycles; ++cycle) closeInstance(run, playingInstance(run));

    std::vector<AEffect*> open;
    for (int i = 0; i < kAtOnce; ++i) open.push_back(playingInstance(run));
    check(run, liveTrackedSourceCount() > 0, "33 playing instances hold no source");
    std::shuffle(open.begin(), open.end(), run->rng);
    for (AEffect* effect : open) closeInstance(run, effect);
    check(run, liveTrackedSourceCount() == 0, "%d source(s) alive after closing 33 instances", (int)liveTrackedSourceCount());

    Footprint after = measure();
    int64_t growth = after.heapBytes - before.heapBytes;
    check(run, growth <= kHeapToleranceBytes, "heap grew by %lld bytes over %d cycles and %d instances at once",
          (long long)growth, kCycles, kAtOnce);
    check(run, after.gdiObjects <= before.gdiObjects, "GDI objects %lu -> %lu", (unsigned long)before.gdiObjects,
          (unsigned long)after.gdiObjects);
    check(run, after.userObjects <= before.userObjects, "USER objects %lu -> %lu", (unsigned long)before.userObjects,
          (unsigned long)after.userObjects);
    std::printf("torture: lifecycle: %d cycles, %d at once; heap %+lld bytes (%lld in use), GDI %lu -> %lu, USER %lu -> %lu\n",
                kCycles, kAtOnce, (long long)growth, (long long)after.heapBytes, (unsigned long)before.gdiObjects,
                (unsigned long)after.gdiObjects, (unsigned long)before.userObjects, (unsigned long)after.userObjects);
}
