// An audio thread renders blocks of random sizes while the UI thread runs
// idle steps, parameter and sample-rate changes, chunk saves and loads,
// skips, reordering, clearing and the selection commands. Under ThreadSanitizer any unguarded sharing shows up as a report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "engine/playback_commands.h"
#include "engine/render.h"
#include "playlist/ordering.h"
#include "shell/state_chunk.h"
#include "support/fake_host.h"

TEST(ThreadStress, RenderAgainstUiTraffic) {
    PluginInstance* inst = createTestInstance();
    AEffect* e = &inst->effect;
    fakeMedia.rate = 8000;
    addPlayableItems(inst, 6, 4, 200, 150);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 8000.0f);
    e->setParameter(e, 2, 0.0f);  // shortest ID interval

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::mt19937 rng(7);
        std::vector<float> l(4096), r(4096);
        float* outs[2] = {l.data(), r.data()};
        while (!stop.load()) {
            int32_t frames = 1 + int32_t(rng() % 1024);
            e->processReplacing(e, nullptr, outs, frames);
            if (rng() % 8 == 0) e->setParameter(e, int32_t(rng() % 5), float(rng() % 100) / 100.0f);
            blocks.fetch_add(1);
        }
    });

    // The traffic overlaps the render: it starts once the audio thread runs
    // and goes on until both sides have done their share, however a loaded
    // machine schedules them.
    std::mt19937 rng(11);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (blocks.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    for (int round = 0; (round < 3000 || blocks.load() < 300) && std::chrono::steady_clock::now() < deadline; ++round) {
        e->dispatcher(e, effIdle, 0, 0, nullptr, 0);
        switch (rng() % 11) {
        case 0: e->setParameter(e, int32_t(rng() % 5), float(rng() % 100) / 100.0f); break;
        case 1: e->getParameter(e, int32_t(rng() % 5)); break;
        case 2: e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, float(8000 + rng() % 40000)); break;
        case 3: skipCurrent(inst); break;
        case 4: {
            void* chunk = nullptr;
            VstIntPtr n = e->dispatcher(e, effGetChunk, 0, 0, &chunk, 0);
            std::vector<uint8_t> copy(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + n);
            e->dispatcher(e, effSetChunk, 0, n, copy.data(), 0);
            break;
        }
        case 5: e->setParameter(e, 0, 1.0f); break;  // keep playing most of the time
        case 6: inst->uiRefresh.exchange(0); break;
        case 7: e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0); break;
        case 8: reorderQueues(inst, static_cast<Reorder>(rng() % 3)); break;
        case 9:
            if (rng() % 20 == 0) {
                clearPlaylist(inst);
                for (const auto& f : fakeMedia.files) addItem(inst, f.id > 4 ? 1 : 0, f.path);
            }
            break;
        default: {
            const int32_t commands[] = {kCmdPlayNext, kCmdRemove, kCmdSetTypeId, kCmdSetTypeNormal, kCmdProlong};
            int32_t command = commands[rng() % 5];
            if (command == kCmdRemove && count(&inst->queues[0]) + count(&inst->queues[1]) < 4) command = kCmdProlong;
            std::vector<Item> selected;
            for (int q = 0; q < 2; ++q)
                for (int32_t i = 0; i < count(&inst->queues[q]); ++i)
                    if (rng() % 3 == 0) selected.push_back(get(&inst->queues[q], i));
            if (!selected.empty()) applySelectionCommand(inst, command, selected.data(), int32_t(selected.size()));
            break;
        }
        }
        if (round % 16 == 0) std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_GE(blocks.load(), 300) << "the audio thread hardly ran within 10 s";
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    EXPECT_EQ(fakeMedia.opened, fakeMedia.destroyed);
}

// Automation as hosts send it: the audio thread renders 32-frame sub-blocks
// and sets up to ten parameters between them, while the UI thread sets every
// parameter 500 times and runs idle steps.
TEST(ThreadStress, AutomationBetweenSubBlocks) {
    PluginInstance* inst = createTestInstance();
    AEffect* e = &inst->effect;
    fakeMedia.rate = 8000;
    addPlayableItems(inst, 4, 3, 300, 100);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 8000.0f);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::mt19937 rng(3);
        std::vector<float> l(32), r(32);
        float* outs[2] = {l.data(), r.data()};
        while (!stop.load()) {
            e->processReplacing(e, nullptr, outs, 32);
            for (int n = int(rng() % 11); n > 0; --n) e->setParameter(e, int32_t(rng() % 5), float(rng() % 1000) / 1000.0f);
            e->setParameter(e, 0, 1.0f);
        }
    });
    std::mt19937 rng(5);
    for (int round = 0; round < 500; ++round) {
        for (int32_t index = 0; index < 5; ++index) e->setParameter(e, index, float(rng() % 1000) / 1000.0f);
        e->dispatcher(e, effIdle, 0, 0, nullptr, 0);
    }
    stop = true;
    audio.join();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    EXPECT_EQ(fakeMedia.opened, fakeMedia.destroyed);
}
