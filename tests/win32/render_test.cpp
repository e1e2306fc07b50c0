// End to end through the real DLL and the host's player: items rendered back
// to back come out as the exact concatenation of their samples, at every
// block size and rate, and the play log places and names every item.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "host/media/media_source.h"
#include "tests/win32/host_test_support.h"
#include "tests/win32/hosted_test.h"

namespace {

struct RenderCase {
    int32_t block;
    uint32_t rate;
    bool audioThread;
};

std::string caseName(const testing::TestParamInfo<RenderCase>& info) {
    return "block" + std::to_string(info.param.block) + "_rate" + std::to_string(info.param.rate) +
           (info.param.audioThread ? "_thread" : "");
}


// Two items of 0.61 s and 0.87 s at the render rate (no resampling), the ID
// interval at its longest and no ID items, Play on.
class Render : public HostedTest, public testing::WithParamInterface<RenderCase> {};

TEST_P(Render, TwoItemsFollowEachOtherWithoutAGap) {
    const RenderCase c = GetParam();
    std::string folder = freshFolder(caseName(testing::TestParamInfo<RenderCase>(c, 0)));
    const int64_t framesA = std::llround(0.61 * c.rate), framesB = std::llround(0.87 * c.rate);
    const std::string a = folder + "\\a.wav", b = folder + "\\b.wav";
    ASSERT_TRUE(writeTaggedItem(a, 1, framesA, c.rate));
    ASSERT_TRUE(writeTaggedItem(b, 2, framesB, c.rate));
    setChunk(plugin.effect(), encodeStateChunk(stateWith({a, b}, {})));

    MemorySink sink;
    PlayerSettings settings;
    settings.sampleRate = c.rate;
    settings.blockFrames = c.block;
    settings.totalFrames = framesA + framesB + framesA / 2;  // and into the rotation's next turn, item a again
    std::vector<PlayedItem> items = playInto(plugin.effect(), &sink, settings, c.audioThread);

    ASSERT_EQ(int64_t(sink.left.size()), settings.totalFrames);
    EXPECT_EQ(firstMismatch(sink.left, sink.right, {{1, framesA}, {2, framesB}, {1, framesA / 2}}), "");
    ASSERT_EQ(items.size(), 3u);
    const int64_t starts[3] = {0, framesA, framesA + framesB};
    const std::string paths[3] = {a, b, a};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].path, paths[i]) << i;
        EXPECT_EQ(items[i].startFrame, starts[i]) << i;
        EXPECT_EQ(items[i].queue, 0) << i;
    }
    EXPECT_EQ(items[0].endFrame, framesA);
    EXPECT_EQ(items[1].endFrame, framesA + framesB);
}

std::vector<RenderCase> allCases() {
    std::vector<RenderCase> cases;
    for (uint32_t rate : {22050u, 44100u, 96000u})
        for (int32_t block : {1, 64, 512, 4096}) cases.push_back({block, rate, false});
    cases.push_back({512, 44100, true});
    cases.push_back({64, 96000, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Gapless, Render, testing::ValuesIn(allCases()), caseName);

// Items of just over one block, at every block size in both modes: the
// host's idle call after the block in which an item began prepares the next
// one in time, so the output is every item heard in full, back to back.
// Three items of different lengths place the switches at shifting offsets
// within the blocks; the rotation's order is the plug-in's, read from the log.
struct ShortItemCase {
    int32_t block;
    bool audioThread;
};

class GaplessJustOverABlock : public HostedTest, public testing::WithParamInterface<ShortItemCase> {};

TEST_P(GaplessJustOverABlock, EveryItemIsHeardWholeWithNothingBetween) {
    const ShortItemCase c = GetParam();
    const uint32_t rate = 44100;
    std::string folder = freshFolder("just_over_" + std::to_string(c.block) + (c.audioThread ? "_thread" : ""));
    const int64_t lengths[3] = {c.block + 1, c.block + 2, c.block + c.block / 2 + 1};
    std::vector<std::string> paths;
    for (int tag = 1; tag <= 3; ++tag) {
        paths.push_back(folder + "\\item" + std::to_string(tag) + ".wav");
        ASSERT_TRUE(writeTaggedItem(paths.back(), tag, lengths[tag - 1], rate));
    }
    setChunk(plugin.effect(), encodeStateChunk(stateWith(paths, {})));

    MemorySink sink;
    PlayerSettings settings;
    settings.sampleRate = rate;
    settings.blockFrames = c.block;
    settings.totalFrames = 4 * (lengths[0] + lengths[1] + lengths[2]);  // a dozen items
    std::vector<PlayedItem> items = playInto(plugin.effect(), &sink, settings, c.audioThread);

    ASSERT_EQ(int64_t(sink.left.size()), settings.totalFrames);
    ASSERT_GE(items.size(), 10u);
    std::vector<PlannedItem> plan;
    for (size_t i = 0; i < items.size(); ++i) {
        int tag = int(std::find(paths.begin(), paths.end(), items[i].path) - paths.begin()) + 1;
        ASSERT_LE(tag, 3) << items[i].path;
        EXPECT_EQ(items[i].startFrame, i == 0 ? 0 : items[i - 1].endFrame) << "item " << i << " leaves a gap";
        plan.push_back({tag, i + 1 < items.size() ? lengths[tag - 1] : settings.totalFrames - items[i].startFrame});
    }
    EXPECT_EQ(firstMismatch(sink.left, sink.right, plan), "");
}

std::vector<ShortItemCase> shortItemCases() {
    std::vector<ShortItemCase> cases;
    for (int32_t block : {1, 2, 3, 64, 441, 512, 4096, 32768, 65536})
        for (bool thread : {false, true}) cases.push_back({block, thread});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Gapless, GaplessJustOverABlock, testing::ValuesIn(shortItemCases()),
                         [](const testing::TestParamInfo<ShortItemCase>& info) {
                             return "block" + std::to_string(info.param.block) + (info.param.audioThread ? "_thread" : "");
                         });

// Items far longer than the host's read window (about 8 s): both play
// through from the window, the second opened while the first plays, and
// the switch is as exact as between short items.
class GaplessLongItems : public HostedTest {};

TEST_F(GaplessLongItems, TwoItemsOfAMinuteAndMoreFollowEachOtherExactly) {
    const uint32_t rate = 8000;
    std::string folder = freshFolder("long_items");
    const int64_t framesA = 100 * rate, framesB = 90 * rate;  // tagged samples stay within full scale
    const std::string a = folder + "\\a.wav", b = folder + "\\b.wav";
    ASSERT_TRUE(writeTaggedItem(a, 1, framesA, rate));
    ASSERT_TRUE(writeTaggedItem(b, 2, framesB, rate));
    setChunk(plugin.effect(), encodeStateChunk(stateWith({a, b}, {})));

    MemorySink sink;
    PlayerSettings settings;
    settings.sampleRate = rate;
    settings.totalFrames = framesA + framesB + 4000;
    Player player(plugin.effect(), &sink, settings);
    player.start();
    player.runDeterministic();
    player.finish();

    EXPECT_EQ(firstMismatch(sink.left, sink.right, {{1, framesA}, {2, framesB}, {1, 4000}}), "");
    std::remove(a.c_str());
    std::remove(b.c_str());
}

class PlayLog : public HostedTest {};

// Three normal items of one second and two ID items of a quarter second,
// an ID interval of half a minute: the log starts with an ID item, places
// every item right where the one before it ended, and names each queue.
TEST_F(PlayLog, PlacesAndNamesEveryItem) {
    const uint32_t rate = 22050;
    std::string folder = freshFolder("playlog");
    std::vector<std::string> normal, ids;
    for (int i = 1; i <= 3; ++i) {
        normal.push_back(folder + "\\normal" + std::to_string(i) + ".wav");
        ASSERT_TRUE(writeTaggedItem(normal.back(), i, rate, rate));
    }
    for (int i = 4; i <= 5; ++i) {
        ids.push_back(folder + "\\id" + std::to_string(i) + ".wav");
        ASSERT_TRUE(writeTaggedItem(ids.back(), i, rate / 4, rate));
    }
    float halfMinute = float((0.5 - 0.5) / (1200 - 0.5));  // the shortest interval the plug-in allows
    setChunk(plugin.effect(), encodeStateChunk(stateWith(normal, ids, halfMinute)));

    MemorySink sink;
    PlayerSettings settings;
    settings.sampleRate = rate;
    settings.totalFrames = 70 * rate;
    Player player(plugin.effect(), &sink, settings);
    player.start();
    player.runDeterministic();
    player.finish();

    std::vector<PlayedItem> items = player.playedItems();
    ASSERT_GE(items.size(), 60u);
    EXPECT_EQ(items[0].queue, 1) << "a new instance plays an ID item first";
    EXPECT_EQ(items[0].startFrame, 0);
    int idCount = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        bool isId = std::count(ids.begin(), ids.end(), items[i].path) > 0;
        EXPECT_EQ(items[i].queue, isId ? 1 : 0) << i << " " << items[i].path;
        idCount += isId;
        if (i > 0) {
            EXPECT_EQ(items[i].startFrame, items[i - 1].endFrame) << "item " << i << " leaves a gap";
        }
        if (i + 1 < items.size()) {
            EXPECT_EQ(items[i].endFrame - items[i].startFrame, isId ? rate / 4 : rate) << i;
        }
    }
    EXPECT_GE(idCount, 3) << "an ID item at 0 s and after each half minute";
    EXPECT_LE(idCount, 4);
}

}  // namespace
