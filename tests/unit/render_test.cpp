/*
 * Drives processReplacing block by block on a test instance running at 1000 frames per second, so
 * one frame is one millisecond. Tests put sources straight into the current, pending and finished
 * slots instead of letting a scheduler pick them, render, then check both the samples and the
 * state left behind. In what is rendered, the left channel holds the source's id and the right the
 * frame number within it, so each sample tells which item it came from and where. Silence reads as
 * 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render.h"
#include "support/instance_fixture.h"

struct Out {
    std::vector<float> left, right;
};

// Four spare samples per channel hold 99 as a guard; one just past the block and the very last are
// checked after the call.
static Out renderBlock(PluginInstance* inst, int32_t frames) {
    Out o{std::vector<float>(frames + 4, 99.f), std::vector<float>(frames + 4, 99.f)};
    float* outs[2] = {o.left.data(), o.right.data()};
    processReplacing(&inst->effect, nullptr, outs, frames);
    EXPECT_EQ(o.left[frames], 99.f) << "wrote past the block";
    EXPECT_EQ(o.right[frames + 3], 99.f);
    // The guard is cut off so that callers looping over a whole channel see rendered frames only.
    o.left.resize(frames);
    o.right.resize(frames);
    return o;
}

class Render : public InstanceAt1kHz {
protected:
    // A playing item of `length` frames with `left` frames to go.
    FakeSource* playing(int id, int64_t length, int64_t left, int32_t queue = 0) {
        auto* s = new FakeSource(id, length, 1000);
        inst->currentSource = s;
        inst->currentQueue = queue;
        // Position is in seconds: length 5000 with 100 left gives 4.9, so the first frame rendered
        // is number 4900.
        inst->position = (length - left) / 1000.0;
        return s;
    }
    FakeSource* prepare(int id, int64_t length, int32_t queue = 0) {
        auto* s = new FakeSource(id, length, 1000);
        inst->pendingSource = s;
        inst->pendingQueue = queue;
        return s;
    }
};

TEST_F(Render, PlayOffIsSilentAndStill) {
    playing(1, 5000, 4000);
    prepare(2, 5000);
    inst->paramValues[0] = 0;
    inst->uiRefresh = 0;
    Out o = renderBlock(inst, 64);
    for (float v : o.left) ASSERT_EQ(v, 0.f);
    EXPECT_DOUBLE_EQ(inst->position.load(), 1.0);
    EXPECT_EQ(inst->uiRefresh.load(), 0);
    EXPECT_NE(inst->pendingSource.load(), nullptr);
}

TEST_F(Render, SwitchesInsideTheBlockToThePreparedItem) {
    FakeSource* old = playing(1, 5000, 100);
    FakeSource* next = prepare(2, 5000);
    inst->uiRefresh = 0;
    Out o = renderBlock(inst, 512);
    for (int j = 0; j < 100; ++j) {
        ASSERT_EQ(o.left[j], 1.f);
        ASSERT_EQ(o.right[j], 4900.f + j);
    }
    for (int j = 100; j < 512; ++j) {
        ASSERT_EQ(o.left[j], 2.f);
        ASSERT_EQ(o.right[j], float(j - 100));
    }
    // The old item filled 100 of the 512 frames, so the new one stands at 412.
    EXPECT_DOUBLE_EQ(inst->position.load(), 412 / 1000.0);
    EXPECT_EQ(inst->uiRefresh.load(), 2);
    EXPECT_EQ(inst->finishedSource.load(), old);
    EXPECT_EQ(inst->currentSource.load(), next);
    EXPECT_EQ(inst->pendingSource.load(), nullptr);
}

TEST_F(Render, EndWithoutASwitchLeavesTheRestSilent) {
    // With nothing prepared the ended item is still retired and the current slot empties; in the
    // other two cases the switch is held back and the ended item stays current.
    struct Case {
        const char* name;
        bool prepared, retiredWaiting, faderHeld;
        bool oldStaysCurrent;
    } cases[] = {
        {"nothing prepared", false, false, false, false},
        {"retired source still waiting", true, true, false, true},
        {"fader held in the open editor", true, false, true, true},
    };
    int fakeWindow;
    for (const Case& c : cases) {
        // A fresh instance per case keeps sources and flags from leaking into the next.
        TearDown();
        SetUp();
        FakeSource* old = playing(1, 5000, 100);
        if (c.prepared) prepare(2, 5000);
        if (c.retiredWaiting) inst->finishedSource = new FakeSource(9, 10, 1000);
        if (c.faderHeld) {
            inst->editorWindow = &fakeWindow;
            inst->seekHeld = 1;
        }
        Out o = renderBlock(inst, 512);
        EXPECT_EQ(o.left[99], 1.f) << c.name;
        for (int j = 100; j < 512; ++j) ASSERT_EQ(o.left[j], 0.f) << c.name << " " << j;
        EXPECT_EQ(inst->currentSource.load() == old, c.oldStaysCurrent) << c.name;
        if (!c.oldStaysCurrent) {
            EXPECT_EQ(inst->currentSource.load(), nullptr) << c.name;
        }
        // The window is only the address of a local, so it is cleared before the instance is torn
        // down.
        inst->editorWindow = nullptr;
    }
}

// Nothing plays at first, so the item is taken up at frame 0, ends at frame 50 and moves to the
// finished slot, which is still empty.
TEST_F(Render, ShortNewItemIsRetiredInTheSameBlock) {
    FakeSource* shortItem = prepare(3, 50);
    Out o = renderBlock(inst, 128);
    for (int j = 0; j < 50; ++j) ASSERT_EQ(o.left[j], 3.f);
    for (int j = 50; j < 128; ++j) ASSERT_EQ(o.left[j], 0.f);
    EXPECT_EQ(inst->finishedSource.load(), shortItem);
    EXPECT_EQ(inst->currentSource.load(), nullptr);
}

TEST_F(Render, ShortReadCountsAsTheEnd) {
    FakeSource* old = playing(1, 5000, 400);
    old->shortBy = 300;  // the source stops 300 frames before its stated length
    prepare(2, 5000);
    // 400 frames remain by the stated length, less 300 gives 100 real ones, so the switch falls at
    // frame 100.
    Out o = renderBlock(inst, 256);
    EXPECT_EQ(o.left[99], 1.f);
    EXPECT_EQ(o.left[100], 2.f);
    EXPECT_EQ(o.right[100], 0.f);
}

TEST_F(Render, NearEndIsRaisedOnlyInTheLastThreeSecondsWithNothingPrepared) {
    playing(1, 10000, 3000);  // exactly 3 s left: not yet beyond the lead
    // The time left is judged as the block starts: this one ends with 2.99 s to go and still
    // leaves the flag down.
    renderBlock(inst, 10);
    EXPECT_EQ(inst->nearEnd.load(), 0);
    renderBlock(inst, 10);  // now 2.99 s left
    EXPECT_EQ(inst->nearEnd.load(), 1);
    inst->nearEnd = 0;
    prepare(2, 100);
    renderBlock(inst, 10);
    EXPECT_EQ(inst->nearEnd.load(), 0);
}

// Queue 1 holds the IDs. The switch comes after 10 of 20 frames: a reset there leaves the last 10,
// or 0.010 s, while without one all 20 add to 1000 s.
TEST_F(Render, IdClockResetsOnlyAtSwitchesInvolvingTheIdQueue) {
    struct Case {
        int32_t from, to;
        bool reset;
    } cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}, {-1, 0, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        playing(1, 5000, 10, c.from);
        prepare(2, 5000, c.to);
        inst->secondsSinceId = 1000;
        renderBlock(inst, 20);
        double expected = c.reset ? 0.010 : 1000.02;
        EXPECT_NEAR(inst->secondsSinceId.load(), expected, 1e-9) << c.from << "->" << c.to;
        EXPECT_EQ(inst->currentQueue.load(), c.to);
        EXPECT_EQ(inst->finishedQueue.load(), c.from);
    }
}

TEST_F(Render, NothingPlayingSwitchesEveryBlockAndHostileBlocksAreHarmless) {
    inst->uiRefresh = 0;
    renderBlock(inst, 16);
    // With neither a current nor a pending item, the block still counts as a switch and asks for a
    // refresh.
    EXPECT_EQ(inst->uiRefresh.load(), 2);
    processReplacing(&inst->effect, nullptr, nullptr, 0);
    processReplacing(&inst->effect, nullptr, nullptr, 64);
    processReplacing(&inst->effect, nullptr, nullptr, -5);
    // A copy of the effect without its instance must return with the output untouched, not
    // silenced.
    AEffect orphan = inst->effect;
    orphan.user = nullptr;
    float l[4] = {5, 5, 5, 5}, r[4] = {5, 5, 5, 5};
    float* outs[2] = {l, r};
    processReplacing(&orphan, nullptr, outs, 4);
    EXPECT_EQ(l[0], 5.f);
}

TEST_F(Render, BufferGrowsOnlyForLargerBlocks) {
    playing(1, 1000000, 900000);
    renderBlock(inst, 512);
    // A first growth allocates the need plus 4096: 512 frames at 16 bytes make 8192, so 12288 in
    // all.
    EXPECT_EQ(inst->renderBuffer.allocatedBytes, 512 * 16 + 4096);
    void* block = inst->renderBuffer.data;
    // 64 frames need 1024 bytes, leaving 11264 idle, which is not over the 16384 that shrinking
    // requires, so the block stays put.
    renderBlock(inst, 64);
    renderBlock(inst, 512);
    EXPECT_EQ(inst->renderBuffer.data, block);
    renderBlock(inst, 4096);
    EXPECT_EQ(inst->renderBuffer.allocatedBytes, 4096 * 16 + 4096);
}

TEST_F(Render, ABlockAtAnUnusableRateIsSilentAndMovesNoClock) {
    const double rates[] = {NAN, INFINITY, -INFINITY, 0.0, -44100.0};
    for (double rate : rates) {
        playing(1, 5000, 100);
        prepare(2, 5000);
        inst->secondsSinceId = 12.5;
        inst->sampleRate = rate;
        Out o = renderBlock(inst, 512);
        for (float v : o.left) ASSERT_EQ(v, 0.f) << rate;
        EXPECT_DOUBLE_EQ(inst->position.load(), 4.9) << rate;
        EXPECT_DOUBLE_EQ(inst->secondsSinceId.load(), 12.5) << rate;
        EXPECT_NE(inst->pendingSource.load(), nullptr) << "no switch at " << rate;

        inst->sampleRate = 1000;  // restored: the item plays on and hands over
        o = renderBlock(inst, 512);
        EXPECT_EQ(o.left[99], 1.f);
        EXPECT_EQ(o.left[100], 2.f);
        EXPECT_DOUBLE_EQ(inst->secondsSinceId.load(), 12.5 + 0.512) << rate;
        // Both slots are emptied by hand because the instance is reused for every rate; a source
        // left in the finished slot would hold back the next round's switch.
        inst->currentSource.exchange(nullptr)->destroy();
        inst->finishedSource.exchange(nullptr)->destroy();
    }
}
