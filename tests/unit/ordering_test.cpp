#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render.h"
#include "engine/scheduler.h"
#include "playlist/ordering.h"
#include "support/fake_host.h"

using Texts = std::vector<std::string>;

static Texts sortedTexts(Texts in, Reorder how) {
    PlayQueue q;
    initQueue(&q);
    for (const auto& t : in) append(&q, newItem(t.c_str()));
    sortQueue(&q, how);
    Texts out;
    for (int32_t i = 0; i < count(&q); ++i) out.push_back(get(&q, i));
    clear(&q, true);
    return out;
}

TEST(Sorting, ByteOrderOfTheKeys) {
    struct Case {
        const char* name;
        Reorder how;
        Texts in, out;
    } cases[] = {
        {"file name alone decides", Reorder::ByFileName, {"A\\z\\b.mp3", "Z\\a.mp3", "M\\c.mp3"}, {"Z\\a.mp3", "A\\z\\b.mp3", "M\\c.mp3"}},
        {"\"/\" before \"\\\" for the same name", Reorder::ByFileName, {"a\\x.mp3", "b/x.mp3"}, {"b/x.mp3", "a\\x.mp3"}},
        {"\"/\" names before all \"\\\" names", Reorder::ByFileName, {"a\\a", "b/z", "c\\b", "d/y"}, {"d/y", "b/z", "a\\a", "c\\b"}},
        {"upper case before lower case", Reorder::ByFileName, {"d\\apple", "d\\Zebra"}, {"d\\Zebra", "d\\apple"}},
        {"no separator: the whole path", Reorder::ByFileName, {"b", "\\a", "a"}, {"\\a", "a", "b"}},
        {"a prefix comes first", Reorder::ByFileName, {"x\\abcdefghij", "x\\abcdefgh", "x\\abcdefghi"},
         {"x\\abcdefgh", "x\\abcdefghi", "x\\abcdefghij"}},
        {"bytes are unsigned", Reorder::ByPath, {"\xe9t\xe9", "zed", "Zed"}, {"Zed", "zed", "\xe9t\xe9"}},
        {"by path: folders first", Reorder::ByPath, {"b\\a", "a\\z", "a\\b"}, {"a\\b", "a\\z", "b\\a"}},
        {"long common prefixes", Reorder::ByPath, {"C:\\Music\\Long Folder\\2", "C:\\Music\\Long Folder\\10", "C:\\Music\\Long Folder\\1"},
         {"C:\\Music\\Long Folder\\1", "C:\\Music\\Long Folder\\10", "C:\\Music\\Long Folder\\2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(sortedTexts(c.in, c.how), c.out) << c.name;
}

// The fast sort keeps the order of the qsort comparison functions.
TEST(Sorting, AgreesWithTheComparisonFunctions) {
    const char alphabet[] = "aB\\/\xe9z";
    std::srand(3);
    for (int round = 0; round < 200; ++round) {
        Texts in;
        for (int n = std::rand() % 12; n > 0; --n) {
            std::string t;
            for (int len = std::rand() % 14; len > 0; --len) t += alphabet[std::rand() % 6];
            in.push_back(t);
        }
        for (Reorder how : {Reorder::ByFileName, Reorder::ByPath}) {
            std::vector<Item> items;
            for (auto& t : in) items.push_back(&t[0]);
            if (!items.empty()) std::qsort(items.data(), items.size(), sizeof(Item), how == Reorder::ByPath ? compareByPath : compareByFileName);
            Texts expected(items.begin(), items.end());
            Texts got = sortedTexts(in, how);
            // equal keys may come in any order: compare the keys' sequence
            for (size_t i = 0; i < got.size(); ++i) {
                Item a = &got[i][0], b = &expected[i][0];
                EXPECT_EQ((how == Reorder::ByPath ? compareByPath : compareByFileName)(&a, &b), 0);
            }
        }
    }
}

static std::vector<int> scripted;
static size_t scriptedAt;
static int nextScripted() { return scripted[scriptedAt++ % scripted.size()]; }

static PlayQueue numberedQueue(int n) {
    PlayQueue q;
    initQueue(&q);
    for (int i = 0; i < n; ++i) append(&q, newItem(std::to_string(i).c_str()));
    return q;
}

TEST(Shuffling, SwapsByTwoDrawsPerRoundWithinTheGeneratorsRange) {
    PlayQueue q = numberedQueue(4);
    scripted = {1, 3, 2, 2, 7, 4};  // rounds: swap 1-3, 2-2 nothing, 3-0, then 1-3 again
    scriptedAt = 0;
    shuffleQueue(&q, nextScripted, 8);
    Texts out;
    for (int32_t i = 0; i < 4; ++i) out.push_back(get(&q, i));
    EXPECT_EQ(out, (Texts{"1", "0", "2", "3"}));
    EXPECT_EQ(scriptedAt, 8u);  // two draws per round, n rounds
    clear(&q, true);
}

TEST(Shuffling, QueuesLongerThanTheRangeUseEveryPosition) {
    const int n = 100;
    PlayQueue q = numberedQueue(n);
    std::vector<Item> before(entries(&q), entries(&q) + n);
    static uint32_t state;
    state = 1;
    DrawFn sixteen = []() { return static_cast<int>((state = state * 1103515245u + 12345u) >> 16) % 16; };
    shuffleQueue(&q, sixteen, 16);
    std::vector<Item> after(entries(&q), entries(&q) + n);
    int movedBeyondRange = 0;
    for (int i = 16; i < n; ++i) movedBeyondRange += after[i] != before[i];
    EXPECT_GT(movedBeyondRange, n / 2);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);  // every item exactly once
    clear(&q, true);
}

TEST(Shuffling, ShortQueuesAreLeftAlone) {
    for (int n : {0, 1}) {
        PlayQueue q = numberedQueue(n);
        scripted = {0};
        scriptedAt = 0;
        shuffleQueue(&q, nextScripted, 8);
        EXPECT_EQ(scriptedAt, 0u);
        clear(&q, true);
    }
}

static std::vector<std::pair<WindowHandle, uint32_t>> sent;
#ifndef _WIN32
static void recordSend(WindowHandle w, uint32_t m) { sent.push_back({w, m}); }
#endif

struct Reordering : ::testing::Test {
    PluginInstance* inst = nullptr;
    void SetUp() override {
        inst = createTestInstance();
        sent.clear();
#ifndef _WIN32
        windowHooks.send = recordSend;
#endif
    }
    void TearDown() override {
        destroyTestInstance(inst);
#ifndef _WIN32
        windowHooks.send = nullptr;
#endif
    }
    void addMedia(int q, const std::string& path, int id) {
        addItem(inst, q, path);
        fakeMedia.files.push_back({path, id, 100000});
    }
    // Plays the first item with the next one prepared.
    void playFirst() {
        inst->paramValues[0] = 1.0;
        schedulerStep(inst, true);
        float l[16], r[16];
        float* out[2] = {l, r};
        processReplacing(&inst->effect, nullptr, out, 16);
        inst->nearEnd = 1;
        schedulerStep(inst, true);
    }
};

TEST_F(Reordering, SortingWhileAnItemPlaysPreparesTheNewFirst) {
    addMedia(0, "C:\\c.mp3", 3);
    addMedia(0, "C:\\b.mp3", 2);
    addMedia(0, "C:\\a.mp3", 1);
    playFirst();
    MediaSource* playing = inst->currentSource;
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(inst->pendingSource.load(), nullptr);
    int destroyedBefore = fakeMedia.destroyed;
    fakeMedia.attempts.clear();
    inst->nearEnd = 1;  // so the closing step prepares again
    reorderQueues(inst, Reorder::ByFileName);
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"}));
    EXPECT_EQ(inst->currentSource.load(), playing);  // plays on
    EXPECT_EQ(inst->currentQueue, -1);
    EXPECT_EQ(fakeMedia.destroyed, destroyedBefore + 1);  // the old prepared item
    EXPECT_EQ(fakeMedia.attempts, Texts{"C:\\a.mp3"});    // the first in the new order
    EXPECT_TRUE(sent.empty());                            // no editor open
}

TEST_F(Reordering, ShuffleKeepsEveryItemAndRefreshesTheEditor) {
    for (int i = 0; i < 50; ++i) addItem(inst, i % 2, "item " + std::to_string(i));
    Texts normal = queueTexts(inst, 0), id = queueTexts(inst, 1);
    inst->editorWindow = reinterpret_cast<WindowHandle>(0x1234);
    std::srand(11);
    reorderQueues(inst, Reorder::Shuffle);
    Texts n2 = queueTexts(inst, 0), i2 = queueTexts(inst, 1);
    EXPECT_NE(n2, normal);
    std::sort(n2.begin(), n2.end());
    std::sort(i2.begin(), i2.end());
    std::sort(normal.begin(), normal.end());
    std::sort(id.begin(), id.end());
    EXPECT_EQ(n2, normal);  // nothing changes queue
    EXPECT_EQ(i2, id);
#ifndef _WIN32
    EXPECT_EQ(sent, (std::vector<std::pair<WindowHandle, uint32_t>>{{inst->editorWindow.load(), MSG_REFRESH_LIST}}));
#endif
    inst->editorWindow = nullptr;
}

TEST_F(Reordering, ClearTakesEverythingOutAndLeavesTheQueueNumbers) {
    addMedia(0, "a", 1);
    addMedia(0, "b", 2);
    addMedia(1, "id", 3);
    playFirst();
    ASSERT_NE(inst->currentSource.load(), nullptr);
    int32_t current = inst->currentQueue, pending = inst->pendingQueue;
    int opened = fakeMedia.opened;
    clearPlaylist(inst);
    EXPECT_EQ(count(&inst->queues[0]) + count(&inst->queues[1]), 0);
    EXPECT_EQ(inst->currentSource.load(), nullptr);
    EXPECT_EQ(inst->pendingSource.load(), nullptr);
    EXPECT_EQ(inst->finishedSource.load(), nullptr);
    EXPECT_EQ(fakeMedia.destroyed, opened);
    EXPECT_EQ(inst->currentQueue, current);
    EXPECT_EQ(inst->pendingQueue, pending);
    float l[8] = {1}, r[8] = {1};
    float* out[2] = {l, r};
    processReplacing(&inst->effect, nullptr, out, 8);
    EXPECT_EQ(l[0], 0.0f);  // silent from the next block on
}
