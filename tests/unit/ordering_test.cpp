/*
 * Checks how a play queue is sorted and shuffled, and how a whole plugin instance is reordered and
 * cleared. The sorting tests compare sortQueue with fixed tables and with qsort run over the same
 * comparison functions. The shuffling tests replace the random source with scripted or seeded
 * draws and then look at single swaps, at lost items and at the statistics of many runs. Those
 * draw functions keep their state in statics, so a test sets that state before it shuffles. The
 * last tests use a fixture with fake media and recorded window messages to see what happens to
 * playing and prepared sources.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/render.h"
#include "engine/scheduler.h"
#include "playlist/ordering.h"
#include "support/fake_host.h"

using Texts = std::vector<std::string>;

// Builds a queue from copies of the texts, sorts it and reads the result back as strings. The
// strings are filled before clear runs, so the result does not depend on the queue's items any
// more.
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
    // Each case checks an exact sequence, which works because no two texts in one case have equal
    // keys. The case name is printed with a failure, since the loop would otherwise hide which row
    // broke.
    for (const Case& c : cases) EXPECT_EQ(sortedTexts(c.in, c.how), c.out) << c.name;
}

// The sort keeps the order of the qsort comparison functions.
TEST(Sorting, AgreesWithTheComparisonFunctions) {
    // Six characters, both separators and a byte above 0x7f among them. The % 6 below leaves out
    // the terminating zero, which would cut a text short.
    const char alphabet[] = "aB\\/\xe9z";
    // A fixed seed makes the 200 rounds repeatable with the same C library.
    std::srand(3);
    for (int round = 0; round < 200; ++round) {
        Texts in;
        // Gives 0 to 11 texts, so the empty list is covered too; the texts themselves are 0 to 13
        // characters long.
        for (int n = std::rand() % 12; n > 0; --n) {
            std::string t;
            for (int len = std::rand() % 14; len > 0; --len) t += alphabet[std::rand() % 6];
            in.push_back(t);
        }
        for (Reorder how : {Reorder::ByFileName, Reorder::ByPath}) {
            std::vector<Item> items;
            // The items point into the strings of in. qsort moves only these pointers, so in keeps
            // its order and can be sorted again in the other mode.
            for (auto& t : in) items.push_back(&t[0]);
            // The data pointer of an empty vector may be null, which must not be handed to qsort.
            if (!items.empty()) std::qsort(items.data(), items.size(), sizeof(Item), how == Reorder::ByPath ? compareByPath : compareByFileName);
            Texts expected(items.begin(), items.end());
            Texts got = sortedTexts(in, how);
            // equal keys may come in any order: compare the keys' sequence
            for (size_t i = 0; i < got.size(); ++i) {
                // The comparison functions expect the address of an item, as qsort passes it, so
                // each text pointer needs a variable of its own.
                Item a = &got[i][0], b = &expected[i][0];
                EXPECT_EQ((how == Reorder::ByPath ? compareByPath : compareByFileName)(&a, &b), 0);
            }
        }
    }
}

// Sorts the texts as a queue and checks the result against qsort with the
// comparison function: the same items, and keys in the same order (equal
// keys may come in any order).
static void expectSortLikeQsort(const Texts& in, Reorder how) {
    PlayQueue q;
    initQueue(&q);
    for (const auto& t : in) append(&q, newItem(t.c_str()));
    // Copies the item pointers and not the texts. Pointers tell two items with the same text
    // apart, which the final check relies on.
    std::vector<Item> before(entries(&q), entries(&q) + count(&q));
    sortQueue(&q, how);
    std::vector<Item> after(entries(&q), entries(&q) + count(&q));
    auto compare = how == Reorder::ByPath ? compareByPath : compareByFileName;
    std::vector<Item> expected = before;
    if (!expected.empty()) std::qsort(expected.data(), expected.size(), sizeof(Item), compare);
    int wrong = 0;
    // Stops after three wrong places, since one misplaced key in a list of 20,000 can shift
    // thousands of others.
    for (size_t i = 0; i < after.size() && wrong < 3; ++i)
        if (compare(&after[i], &expected[i]) != 0) {
            ADD_FAILURE() << "at " << i << ": " << after[i] << " where " << expected[i] << " belongs";
            ++wrong;
        }
    // Sorts both lists by address, so that equal lists mean the same set of items. Comparing keys
    // alone would miss an item that was duplicated over another with an equal key, as could happen
    // where one long key is repeated 500 times.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);  // every item exactly once
    clear(&q, true);
}

// Key sets with long shared prefixes, keys that are prefixes of others,
// ties far into the key, high bytes and empty file names.
TEST(Sorting, AgreesWithQsortOnAwkwardKeySets) {
    uint32_t seed = 1;
    // Yields 0 to below - 1, so below must not be zero. The shift drops the lowest eight bits,
    // which repeat after short periods in a generator modulo a power of two. From seed 1 the state
    // becomes 1103527590, shifted 4310654, so the first next(5000) is 654.
    auto next = [&seed](uint32_t below) { return ((seed = seed * 1103515245u + 12345u) >> 8) % below; };
    // The length is drawn from 0 to longest inclusive, so empty texts occur. The letter count is
    // passed separately because the alphabet pointer carries no length.
    auto randomText = [&next](const char* alphabet, uint32_t letters, uint32_t longest) {
        std::string t;
        for (uint32_t len = next(longest + 1); len > 0; --len) t += alphabet[next(letters)];
        return t;
    };
    std::string folder70(70, 'x');
    struct Case {
        const char* name;
        int n;
        std::function<std::string(int)> make;
    } cases[] = {
        {"long shared prefix, short tails", 3000,
         [&](int i) { return "C:\\" + folder70 + "\\" + std::to_string(next(5000)); }},
        // The first, middle and last keys share more than the others do.
        {"a few keys leave the prefix of the rest", 3001,
         [&](int i) {
             // The tail is drawn before the choice, so each key uses up exactly one draw whichever
             // form it takes.
             std::string tail = std::to_string(next(5000));
             // Key 7 shares just the three bytes "C:\" with the others, and key 2900 shares 33
             // bytes before its "y". A sort that took the common prefix from a few sampled keys
             // would put these two in the wrong place.
             return i == 7 ? "C:\\" + tail : i == 2900 ? "C:\\" + folder70.substr(0, 30) + "y" + tail : "C:\\" + folder70 + "\\" + tail;
         }},
        {"keys that are prefixes of others", 3000,
         [&](int i) { return std::string(static_cast<size_t>(next(40)) + 1, 'a') + (i % 3 ? "" : "b"); }},
        {"ties beyond sixteen bytes", 4000,
         [&](int i) { return "D:\\Same sixteen b\\" + std::string(static_cast<size_t>(next(3)) * 8, 'q') + randomText("ab", 2, 12); }},
        {"bytes at and above 0x80", 3000, [&](int) { return randomText("\x80\xff\x7f" "a\\/", 6, 40); }},
        {"empty file names and no separators", 3000,
         [&](int i) { return i % 3 == 0 ? randomText("ab", 2, 6) + "\\" : i % 3 == 1 ? randomText("ab/", 3, 10) : randomText("ab", 2, 20); }},
        {"one long key repeated", 500, [&](int) { return std::string(300, 'k'); }},
        {"a library", 20000,
         [&](int i) {
             return "D:\\Radio\\" + std::string(next(2) ? "Live Sessions" : "Rock") + "\\Artist " + std::to_string(next(300)) + "\\Album " +
                    std::to_string(next(20)) + "\\" + std::to_string(i % 20 + 1) + " - " + randomText("abc", 3, 8) + ".mp3";
         }},
    };
    for (const Case& c : cases) {
        Texts in;
        // The seed runs on from case to case, so inserting a case or changing its size also
        // changes the keys of the cases after it.
        for (int i = 0; i < c.n; ++i) in.push_back(c.make(i));
        for (Reorder how : {Reorder::ByFileName, Reorder::ByPath}) {
            SCOPED_TRACE(std::string(c.name) + (how == Reorder::ByPath ? ", by path" : ", by file name"));
            expectSortLikeQsort(in, how);
            // The one-item and two-item lists cover the smallest sizes with the same awkward keys.
            // Each case makes at least 500 texts, so both ranges exist.
            expectSortLikeQsort(Texts(in.begin(), in.begin() + 1), how);
            expectSortLikeQsort(Texts(in.begin(), in.begin() + 2), how);
        }
    }
}

// The draws that nextScripted hands out, starting over at the end of the list. The list must not
// be empty, because its size is the divisor. scriptedAt is not wrapped itself, so it also counts
// how many draws were made.
static std::vector<int> scripted;
static size_t scriptedAt;
static int nextScripted() { return scripted[scriptedAt++ % scripted.size()]; }

// Makes the items "0" to "n-1" in order, so that an item's text is its starting position. The
// caller has to clear the queue.
static PlayQueue numberedQueue(int n) {
    PlayQueue q;
    initQueue(&q);
    for (int i = 0; i < n; ++i) append(&q, newItem(std::to_string(i).c_str()));
    return q;
}

// Writes the original order back into the queue, shuffles it with the given draws and returns the
// resulting pointers. The original must hold as many items as the queue, since the copy goes
// straight into its entries.
static std::vector<Item> shuffledWith(PlayQueue* q, const std::vector<Item>& original, std::vector<int> draws, uint32_t range) {
    std::copy(original.begin(), original.end(), entries(q));
    scripted = std::move(draws);
    scriptedAt = 0;
    shuffleQueue(q, nextScripted, range);
    return std::vector<Item>(entries(q), entries(q) + count(q));
}

TEST(Shuffling, EachPositionFromTheLastSwapsWithOneDrawnAtOrBeforeIt) {
    PlayQueue q = numberedQueue(4);
    // Range 8: position 3 takes 1 (swap 3-1); position 2 draws 7, past the
    // even part 0..5 of 8 for three values, so it draws again: 4 % 3 = 1
    // (swap 2-1); position 1 takes 3 % 2 = 1 (stays).
    scripted = {1, 7, 4, 3};
    scriptedAt = 0;
    shuffleQueue(&q, nextScripted, 8);
    Texts out;
    for (int32_t i = 0; i < 4; ++i) out.push_back(get(&q, i));
    // The order goes from 0 1 2 3 to 0 3 2 1 after the first swap and to 0 2 3 1 after the second;
    // the last draw swaps position 1 with itself.
    EXPECT_EQ(out, (Texts{"0", "2", "3", "1"}));
    // Three positions take one draw each and the rejected 7 costs a fourth. Position 0 has no
    // choice left and must not draw.
    EXPECT_EQ(scriptedAt, 4u);
    clear(&q, true);
}

TEST(Shuffling, AStuckOrWildDrawStillEndsWithEveryItem) {
    // A source stuck at 7 with range 8 is rejected each time three positions are left, as in the
    // test above, so redrawing without a limit would hang. The values -1 and 99999 lie outside the
    // range and must not lead to an index outside the queue.
    for (int value : {0, 7, -1, 99999}) {
        SCOPED_TRACE(value);
        PlayQueue q = numberedQueue(20000);
        std::vector<Item> original(entries(&q), entries(&q) + 20000);
        std::vector<Item> after = shuffledWith(&q, original, {value}, 8);
        EXPECT_NE(after, original);
        // Sorting by address comes after the check for a changed order, because it destroys the
        // order of both lists.
        std::sort(after.begin(), after.end());
        std::sort(original.begin(), original.end());
        EXPECT_EQ(after, original);
        clear(&q, true);
    }
}

// A generator like the runtime's rand, 15 bits, repeatable.
static uint32_t lcgState;
// Takes bits 16 to 30 of the state, giving 0 to 32767, which is why callers pass 32768 as the
// range. From state 7 the next state is 4029102 and the draw is 61.
static int lcgDraw() { return static_cast<int>(((lcgState = lcgState * 214013u + 2531011u) >> 16) & 0x7fff); }
// Keeps the low four bits of a draw, 0 to 15, and belongs with range 16. It advances the same
// state as lcgDraw.
static int lcgDraw16() { return lcgDraw() & 15; }

TEST(Shuffling, LeavesAboutOneItemInPlace) {
    // Fixed points of a uniform shuffle average 1 (variance 1); over 200
    // shuffles of 1,000 items the mean lies within 1 +- 0.3 (over 4 standard
    // deviations). n random swaps leave about 135 in place.
    const int n = 1000, runs = 200;
    PlayQueue q = numberedQueue(n);
    std::vector<Item> original(entries(&q), entries(&q) + n);
    lcgState = 7;
    long fixed = 0;
    for (int run = 0; run < runs; ++run) {
        // Each run starts from the original order, so the count measures one shuffle and not the
        // product of all the runs so far.
        std::copy(original.begin(), original.end(), entries(&q));
        shuffleQueue(&q, lcgDraw, 32768);
        for (int i = 0; i < n; ++i) fixed += entries(&q)[i] == original[i];
    }
    // With 200 runs the test passes for 141 to 259 fixed points in total.
    double mean = static_cast<double>(fixed) / runs;
    EXPECT_GT(mean, 0.7);
    EXPECT_LT(mean, 1.3);
    clear(&q, true);
}

TEST(Shuffling, EveryItemReachesEveryPositionEvenly) {
    // Each item should land at each position in 1/n of the shuffles: about
    // 2,000 times here, standard deviation about 44; the margin of 15 % is
    // about 7 of them. Range 16 for 20 items combines two draws per position.
    struct Case {
        int n;
        DrawFn draw;
        uint32_t range;
    } cases[] = {{10, lcgDraw, 32768}, {20, lcgDraw16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Scaling the runs with n keeps the expected count per cell at 2,000 for both sizes, so
        // one pair of limits serves both.
        const int runs = 2000 * c.n;
        PlayQueue q = numberedQueue(c.n);
        std::vector<Item> original(entries(&q), entries(&q) + c.n);
        // A flat table with a row per item and a column per position: item 3 landing at position 7
        // of 10 counts in cell 37.
        std::vector<int> landed(static_cast<size_t>(c.n * c.n), 0);
        lcgState = 11;
        for (int run = 0; run < runs; ++run) {
            std::copy(original.begin(), original.end(), entries(&q));
            shuffleQueue(&q, c.draw, c.range);
            for (int p = 0; p < c.n; ++p) {
                int item = static_cast<int>(std::find(original.begin(), original.end(), entries(&q)[p]) - original.begin());
                ++landed[static_cast<size_t>(item * c.n + p)];
            }
        }
        // If the smallest and largest counts are within the limits, all cells are. The generator
        // starts from a fixed state, so the result does not vary between runs of the test.
        auto [least, most] = std::minmax_element(landed.begin(), landed.end());
        EXPECT_GT(*least, 1700);
        EXPECT_LT(*most, 2300);
        clear(&q, true);
    }
}

// Beyond rand's 32,768 values each position combines two draws; the result
// must still be uniform. Over all runs, the items of each sixteenth of the
// queue should land in each sixteenth equally often, fixed points should
// average 1 and an item should come before the one after it in half of the
// cases. Margins are over 4 standard deviations.
TEST(Shuffling, LongQueuesStayUniform) {
    // One size lies below the 32,768 values of a draw and one above. The longer queue gets fewer
    // runs to limit the time.
    struct Case {
        int n, runs;
    } cases[] = {{20000, 200}, {100000, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Items are only moved, never read: addresses in one block tell
        // their first position by subtraction.
        std::vector<char> pool(static_cast<size_t>(c.n));
        PlayQueue q;
        initQueue(&q);
        for (char& item : pool) append(&q, &item);
        std::vector<Item> original(entries(&q), entries(&q) + c.n);
        std::vector<double> moves(16 * 16, 0);
        std::vector<int> at(static_cast<size_t>(c.n));
        double fixed = 0, ascents = 0;
        lcgState = 5;
        for (int run = 0; run < c.runs; ++run) {
            std::copy(original.begin(), original.end(), entries(&q));
            shuffleQueue(&q, lcgDraw, 32768);
            Item* e = entries(&q);
            for (int p = 0; p < c.n; ++p) {
                int item = static_cast<int>(e[p] - pool.data());
                // Records the reverse mapping, from item to new position, which the ascent count
                // below needs once the whole pass is done.
                at[static_cast<size_t>(item)] = p;
                fixed += item == p;
                // The divisions round down to a sixteenth before the row is multiplied by 16, so
                // the order of operations matters. With 20,000 items, item 5000 at position 19999
                // gives row 4 and column 15, cell 79.
                moves[static_cast<size_t>(static_cast<int64_t>(item) * 16 / c.n * 16 + static_cast<int64_t>(p) * 16 / c.n)] += 1;
            }
            // Counts neighbours in the original order that still come in that order, however far
            // apart they now are.
            for (int i = 0; i + 1 < c.n; ++i) ascents += at[static_cast<size_t>(i)] < at[static_cast<size_t>(i) + 1];
        }
        double all = static_cast<double>(c.n) * c.runs;
        // For 20,000 items and 200 runs a cell expects 15,625 hits with a standard deviation near
        // 125, so the margin is 537.5.
        double perCell = all / 256, cellMargin = 4.3 * std::sqrt(perCell);
        auto [least, most] = std::minmax_element(moves.begin(), moves.end());
        EXPECT_GT(*least, perCell - cellMargin);
        EXPECT_LT(*most, perCell + cellMargin);
        // The margin shrinks with the number of runs: about 0.30 for 200 runs and 0.96 for 20.
        EXPECT_NEAR(fixed / c.runs, 1.0, 4.3 / std::sqrt(c.runs));
        // There are n - 1 pairs per run but all counts n. For 20,000 items this shifts the share
        // by 0.000025, against a margin of about 0.0011.
        EXPECT_NEAR(ascents / all, 0.5, 4.3 * 0.5 / std::sqrt(all));
        // Passes false because the items are addresses inside pool, which frees its block itself;
        // none of them was allocated on its own.
        clear(&q, false);
    }
}

TEST(Shuffling, QueuesLongerThanTheRangeUseEveryPosition) {
    const int n = 100;
    PlayQueue q = numberedQueue(n);
    std::vector<Item> before(entries(&q), entries(&q) + n);
    // Static so that the lambda can use it without a capture, as a lambda with captures does not
    // convert to a function pointer. The assignment below restarts the sequence if the test is
    // repeated in one process.
    static uint32_t state;
    state = 1;
    DrawFn sixteen = []() { return static_cast<int>((state = state * 1103515245u + 12345u) >> 16) % 16; };
    shuffleQueue(&q, sixteen, 16);
    std::vector<Item> after(entries(&q), entries(&q) + n);
    int movedBeyondRange = 0;
    // Looks at the 84 positions from index 16 up, which a single draw of 16 values cannot name;
    // more than 50 must hold another item.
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
        // Filled although no draw is expected: if one were made, nextScripted would return 0 and
        // the count would show it, instead of dividing by zero.
        scripted = {0};
        scriptedAt = 0;
        shuffleQueue(&q, nextScripted, 8);
        EXPECT_EQ(scriptedAt, 0u);
        clear(&q, true);
    }
}

// Window messages in the order sent. It is filled through the hook in builds for other systems
// than Windows; on Windows it stays empty.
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
    // The hook is global and outlives the fixture, so it is reset to keep later tests from writing
    // to this log.
    void TearDown() override {
        destroyTestInstance(inst);
#ifndef _WIN32
        windowHooks.send = nullptr;
#endif
    }
    // Puts the path in a queue and also registers it with the fake media, for tests in which the
    // item is to be opened.
    void addMedia(int q, const std::string& path, int id) {
        addItem(inst, q, path);
        fakeMedia.files.push_back({path, id, 100000});
    }
    // Plays the first item with the next one prepared.
    void playFirst() {
        // The order matters: a scheduler step, a rendered block, then the near-end flag and a
        // second step. The sorting test below asserts that this leaves both a current and a
        // pending source.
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
    // Counts from before the reorder and an emptied attempt list make the checks below see just
    // what reorderQueues causes.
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
    // Puts 25 items in each queue. They need no media entries, since nothing is played here.
    for (int i = 0; i < 50; ++i) addItem(inst, i % 2, "item " + std::to_string(i));
    Texts normal = queueTexts(inst, 0), id = queueTexts(inst, 1);
    // A made-up handle that is not null stands for an open editor; the hook records it without
    // using it as a window.
    inst->editorWindow = reinterpret_cast<WindowHandle>(0x1234);
    std::srand(11);
    reorderQueues(inst, Reorder::Shuffle);
    Texts n2 = queueTexts(inst, 0), i2 = queueTexts(inst, 1);
    // Must come before the sorting below. A uniform shuffle of 25 items gives back the same order
    // once in 25 factorial cases, so a chance failure is not a concern.
    EXPECT_NE(n2, normal);
    std::sort(n2.begin(), n2.end());
    std::sort(i2.begin(), i2.end());
    std::sort(normal.begin(), normal.end());
    std::sort(id.begin(), id.end());
    EXPECT_EQ(n2, normal);  // nothing changes queue
    EXPECT_EQ(i2, id);
#ifndef _WIN32
    // Expects exactly one refresh, although two queues were reordered.
    EXPECT_EQ(sent, (std::vector<std::pair<WindowHandle, uint32_t>>{{inst->editorWindow.load(), MSG_REFRESH_LIST}}));
#endif
    // Removed before the fixture destroys the instance, so that the made-up handle is not in place
    // during teardown.
    inst->editorWindow = nullptr;
}

TEST_F(Reordering, ClearTakesEverythingOutAndLeavesTheQueueNumbers) {
    addMedia(0, "a", 1);
    addMedia(0, "b", 2);
    addMedia(1, "id", 3);
    playFirst();
    ASSERT_NE(inst->currentSource.load(), nullptr);
    // Read before clearing, because the test demands that both numbers survive it.
    int32_t current = inst->currentQueue, pending = inst->pendingQueue;
    int opened = fakeMedia.opened;
    clearPlaylist(inst);
    EXPECT_EQ(count(&inst->queues[0]) + count(&inst->queues[1]), 0);
    EXPECT_EQ(inst->currentSource.load(), nullptr);
    EXPECT_EQ(inst->pendingSource.load(), nullptr);
    EXPECT_EQ(inst->finishedSource.load(), nullptr);
    // The destroyed count reaches the opened count only if the playing source and any prepared one
    // have both been released.
    EXPECT_EQ(fakeMedia.destroyed, opened);
    EXPECT_EQ(inst->currentQueue, current);
    EXPECT_EQ(inst->pendingQueue, pending);
    // Only the first sample of each buffer is 1, the rest are zero, so the first sample is the one
    // that shows whether the block was overwritten with silence.
    float l[8] = {1}, r[8] = {1};
    float* out[2] = {l, r};
    processReplacing(&inst->effect, nullptr, out, 8);
    EXPECT_EQ(l[0], 0.0f);  // silent from the next block on
}
