// Many instance lifecycles with playing, pending and retired sources: every
// source is destroyed once, and under LeakSanitizer nothing leaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/entry.h"
#include "support/fake_host.h"

TEST(Lifecycle, HundredCyclesLeaveNothingBehind) {
    // The cycles below call the entry directly instead of this helper, so the counts of opened and
    // destroyed sources run on across all hundred.
    destroyTestInstance(createTestInstance());  // resets the fake host
    fakeMedia.files = {{"a", 1, 300}, {"b", 2, 300}, {"id", 100, 200}};
    fakeMedia.rate = 1000;
    std::vector<float> l(256), r(256);
    float* outs[2] = {l.data(), r.data()};
    for (int cycle = 0; cycle < 100; ++cycle) {
        AEffect* e = pluginMain(fakeHostCallback);
        ASSERT_NE(e, nullptr);
        PluginInstance* inst = instanceOf(e);
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 1000.0f);
        addItem(inst, 0, "a");
        addItem(inst, 0, "b");
        addItem(inst, 1, "id");
        // Runs 0 to 6 blocks, so instances are closed at different stages, including before any
        // audio was asked for.
        for (int block = 0; block < cycle % 7; ++block) {
            e->dispatcher(e, effIdle, 0, 0, nullptr, 0);
            e->processReplacing(e, nullptr, outs, 256);
        }
        void* chunk;
        e->dispatcher(e, effGetChunk, 0, 0, &chunk, 0);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    }
    // Without a lower bound the equality below would also hold if no source had ever been opened.
    EXPECT_GT(fakeMedia.opened, 100);
    EXPECT_EQ(fakeMedia.opened, fakeMedia.destroyed);
}
