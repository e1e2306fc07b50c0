// While an audio thread renders 64-frame blocks at 48 kHz with an item
// switch every half second, the UI thread sorts, shuffles, clears and runs
// the selection commands on 100,000 items. Prints the longest time the UI
// thread held renderLock and switchLock for each operation, first with
// sources that free nothing, then with sources that hold 60 s of decoded
// stereo doubles, as a host's do, so that destroying one takes real time.
// The longest hold should stay below a tenth of a block (133 us).
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/playback_commands.h"
#include "engine/scheduler.h"
#include "playlist/ordering.h"
#include "support/fake_host.h"

static constexpr int kItems = 100000;

static void fill(PluginInstance* inst) {
    for (int i = 0; i < kItems; ++i) {
        char path[96];
        std::snprintf(path, sizeof path, "D:\\Radio\\Library\\Genre %02d\\Artist %04d\\Album %03d\\%02d Title %06d.wav",
                      i % 40, (i * 7919) % 5000, i % 300, i % 20, i);
        addItem(inst, i % 10 == 9 ? 1 : 0, path);
    }
}

static std::vector<Item> everyTenth(PluginInstance* inst) {
    std::vector<Item> picked;
    for (int q = 0; q < 2; ++q)
        for (int32_t i = 0; i < count(&inst->queues[q]); i += 10) picked.push_back(get(&inst->queues[q], i));
    return picked;
}

static constexpr size_t kDecodedBytes = size_t(60) * 48000 * 2 * sizeof(double);

static int64_t report(size_t payloadBytes) {
    PluginInstance* inst = createTestInstance();
    AEffect* e = &inst->effect;
    fakeMedia.rate = 48000;
    fill(inst);
    for (int q = 0; q < 2; ++q)  // every item opens as a half-second source
        for (int32_t i = 0; i < count(&inst->queues[q]); ++i) fakeMedia.files.push_back({get(&inst->queues[q], i), 1, 24000});
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    // A path lookup over 100,000 entries per open would dominate; keep only a few openable.
    fakeMedia.files.resize(2000);
    fakeMedia.payloadBytes = payloadBytes;

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        lockTimingIgnored = true;
        std::vector<float> l(64), r(64);
        float* outs[2] = {l.data(), r.data()};
        while (!stop.load()) e->processReplacing(e, nullptr, outs, 64);
    });

    struct Operation {
        const char* name;
        void (*run)(PluginInstance*);
    } operations[] = {
        {"sort by file name", [](PluginInstance* i) { reorderQueues(i, Reorder::ByFileName); }},
        {"sort by path", [](PluginInstance* i) { reorderQueues(i, Reorder::ByPath); }},
        {"shuffle", [](PluginInstance* i) { reorderQueues(i, Reorder::Shuffle); }},
        {"play next (10,000 selected)", [](PluginInstance* i) { auto s = everyTenth(i); applySelectionCommand(i, kCmdPlayNext, s.data(), int32_t(s.size())); }},
        {"prolong (10,000 selected)", [](PluginInstance* i) { auto s = everyTenth(i); applySelectionCommand(i, kCmdProlong, s.data(), int32_t(s.size())); }},
        {"set type ID (10,000 selected)", [](PluginInstance* i) { auto s = everyTenth(i); applySelectionCommand(i, kCmdSetTypeId, s.data(), int32_t(s.size())); }},
        {"set type normal (10,000 selected)", [](PluginInstance* i) { auto s = everyTenth(i); applySelectionCommand(i, kCmdSetTypeNormal, s.data(), int32_t(s.size())); }},
        {"remove (10,000 selected)", [](PluginInstance* i) { auto s = everyTenth(i); applySelectionCommand(i, kCmdRemove, s.data(), int32_t(s.size())); }},
        {"clear", [](PluginInstance* i) { clearPlaylist(i); }},
    };
    std::printf("%-36s %14s %14s   sources of %zu bytes\n", "operation", "renderLock us", "switchLock us", payloadBytes);
    int64_t worst = 0;
    for (const Operation& op : operations) {
        for (int step = 0; step < 20; ++step) {
            e->dispatcher(e, effIdle, 0, 0, nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        inst->renderLock.longestNs.store(0);
        inst->switchLock.longestNs.store(0);
        op.run(inst);
        int64_t render = inst->renderLock.longestNs.load(), sw = inst->switchLock.longestNs.load();
        if (render > worst) worst = render;
        if (sw > worst) worst = sw;
        std::printf("%-36s %14.1f %14.1f\n", op.name, render / 1e3, sw / 1e3);
    }
    stop = true;
    audio.join();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    return worst;
}

int main() {
    const double blockNs = 64.0 / 48000 * 1e9;
    int64_t light = report(0);
    int64_t heavy = report(kDecodedBytes);
    std::printf("longest hold: %.1f us with light sources, %.1f us with sources holding 60 s of audio; "
                "one 64-frame block at 48 kHz: %.1f us, a tenth of it %.1f us\n",
                light / 1e3, heavy / 1e3, blockNs / 1e3, blockNs / 1e4);
    return 0;
}
