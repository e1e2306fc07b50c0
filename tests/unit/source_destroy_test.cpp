// A host's source may take milliseconds to free its decoded audio, and the
// render waits for switchLock at every item switch: every path that destroys
// a source does so with no lock held, on the thread that took it out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/playback_commands.h"
#include "playlist/ordering.h"
#include "shell/state_chunk.h"
#include "support/instance_fixture.h"

namespace {

PluginInstance* watched = nullptr;
int destroysUnderLock = 0;

// Another thread must get both locks while the source is destroyed; it gets
// them at once unless this thread holds one, in which case it waits until
// the lock is released and the destroy counts as made under the lock.
void destroyMustNotHoldALock() {
    auto entered = std::make_shared<std::atomic<bool>>(false);
    PluginInstance* inst = watched;
    std::thread other([entered, inst] {
        LockGuard render(&inst->renderLock);
        LockGuard sw(&inst->switchLock);
        *entered = true;
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!entered->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (entered->load()) {
        other.join();
        return;
    }
    ++destroysUnderLock;
    other.detach();  // gets the locks once they are released, before the instance goes
}

class SourceDestroy : public InstanceAt1kHz {
protected:
    void SetUp() override {
        InstanceAt1kHz::SetUp();
        watched = inst;
        destroysUnderLock = 0;
        for (const char* p : {"a", "b", "c"}) {
            fakeMedia.files.push_back({p, p[0] - 'a' + 1, 5000});
            addItem(inst, 0, p);
        }
    }
    void TearDown() override {
        fakeMedia.onDestroy = nullptr;
        InstanceAt1kHz::TearDown();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // let a waiting thread leave
    }
    // A retired source waiting and a prepared one.
    void retiredAndPrepared() {
        inst->finishedSource = new FakeSource(1, 5000, 1000);
        inst->finishedQueue = 0;
        inst->pendingSource = new FakeSource(2, 5000, 1000);
        inst->pendingQueue = 0;
        fakeMedia.onDestroy = destroyMustNotHoldALock;
    }
};

}  // namespace

TEST_F(SourceDestroy, NoPathDestroysASourceWhileHoldingALock) {
    struct Case {
        const char* what;
        void (*run)(PluginInstance*);
    } cases[] = {
        {"play next", [](PluginInstance* i) { Item x = get(&i->queues[0], 2); applySelectionCommand(i, kCmdPlayNext, &x, 1); }},
        {"remove", [](PluginInstance* i) { Item x = get(&i->queues[0], 0); applySelectionCommand(i, kCmdRemove, &x, 1); }},
        {"prolong", [](PluginInstance* i) { Item x = get(&i->queues[0], 0); applySelectionCommand(i, kCmdProlong, &x, 1); }},
        {"sort", [](PluginInstance* i) { reorderQueues(i, Reorder::ByPath); }},
        {"shuffle", [](PluginInstance* i) { reorderQueues(i, Reorder::Shuffle); }},
        {"clear", [](PluginInstance* i) { clearPlaylist(i); }},
        {"idle", [](PluginInstance* i) { i->effect.dispatcher(&i->effect, effIdle, 0, 0, nullptr, 0); }},
        {"chunk load", [](PluginInstance* i) { uint8_t empty[4] = {0, 0, 0, 0}; loadStateChunk(i, empty, 4); }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        retiredAndPrepared();
        int before = fakeMedia.destroyed;
        c.run(inst);
        EXPECT_GT(fakeMedia.destroyed, before) << c.what << " destroyed nothing";
        EXPECT_EQ(destroysUnderLock, 0) << c.what;
    }
}
