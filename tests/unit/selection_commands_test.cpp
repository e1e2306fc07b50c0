#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/playback_commands.h"
#include "engine/scheduler.h"
#include "support/fake_host.h"

using Texts = std::vector<std::string>;

// The rules as written, one item at a time from the last selected to the
// first, with a search of the queues per item: the reference the one-pass
// form must equal.
namespace reference {

static void dropPending(PluginInstance* inst) {
    if (MediaSource* s = inst->pendingSource.exchange(nullptr)) s->destroy();
}
static void adjustCurrent(PluginInstance* inst, int32_t q, int32_t i) {
    if (i == 0 && q == inst->currentQueue) inst->currentQueue = -1;
}
static void adjustPending(PluginInstance* inst, int32_t q, int32_t i) {
    if (inst->pendingSource.load() && q == inst->pendingQueue && i == inUseCount(inst, q)) dropPending(inst);
}

static void treat(PluginInstance* inst, int32_t command, Item item) {
    int32_t from = command == kCmdSetTypeNormal ? 1 : 0;
    int32_t q = -1, i = -1;
    for (int32_t s = from; s <= (command == kCmdSetTypeId ? 0 : 1) && q < 0; ++s)
        if ((i = find(&inst->queues[s], item)) >= 0) q = s;
    if (q < 0) return;
    PlayQueue* queue = &inst->queues[q];
    switch (command) {
    case kCmdRemove:
        removeAt(queue, i, true);
        adjustCurrent(inst, q, i);
        adjustPending(inst, q, i);
        break;
    case kCmdSetTypeId:
    case kCmdSetTypeNormal:
        removeAt(queue, i, false);
        append(&inst->queues[1 - q], item);
        adjustCurrent(inst, q, i);
        adjustPending(inst, q, i);
        break;
    case kCmdProlong:
        adjustCurrent(inst, q, i);
        adjustPending(inst, q, i);
        removeAt(queue, i, false);
        append(queue, item);
        break;
    case kCmdPlayNext:
        removeAt(queue, i, false);
        adjustCurrent(inst, q, i);
        dropPending(inst);
        insertAt(queue, inUseCount(inst, q), item);
        inst->forcedQueue = q;
        break;
    }
}

// An item listed more than once counts at its first place only.
static void apply(PluginInstance* inst, int32_t command, const std::vector<Item>& selected) {
    if (selected.empty()) return;
    LockGuard hold(&inst->switchLock);
    schedulerStep(inst, false);
    std::set<Item> seen;
    std::vector<bool> first;
    for (Item item : selected) first.push_back(seen.insert(item).second);
    for (size_t j = selected.size(); j-- > 0;)
        if (first[j]) treat(inst, command, selected[j]);
}

}  // namespace reference

static const int32_t kCommands[] = {kCmdPlayNext, kCmdRemove, kCmdSetTypeId, kCmdSetTypeNormal, kCmdProlong};

// One random situation, built twice so that the two forms start equal.
struct Scenario {
    int counts[2];
    std::vector<int> texts[2];  // small numbers: equal texts are common
    bool current, pending, finished;
    int32_t currentQueue, pendingQueue, finishedQueue, forcedQueue;
    std::vector<int> selection;  // global numbers; -1, -2, ...: items in no queue
    unsigned seed;
};

static Scenario randomScenario(unsigned& r) {
    auto next = [&r](int n) { return static_cast<int>((r = r * 1103515245u + 12345u) >> 16) % n; };
    Scenario s;
    for (int q = 0; q < 2; ++q) {
        s.counts[q] = next(9);
        for (int i = 0; i < s.counts[q]; ++i) s.texts[q].push_back(next(4));
    }
    s.current = next(3) > 0;
    s.pending = next(2) > 0;
    s.finished = next(4) == 0;
    s.currentQueue = next(3) - 1;
    s.pendingQueue = next(3) - 1;
    s.finishedQueue = next(3) - 1;
    s.forcedQueue = next(3) - 1;
    int total = s.counts[0] + s.counts[1];
    int share = next(5);  // out of 4: none, some, ..., all
    for (int g = 0; g < total; ++g)
        if (next(4) < share) s.selection.push_back(g);
    if (next(2) == 0)  // the editor gives row order; any order must work
        for (int j = static_cast<int>(s.selection.size()) - 1; j > 0; --j) std::swap(s.selection[j], s.selection[next(j + 1)]);
    if (next(5) == 0) s.selection.insert(s.selection.begin() + next(static_cast<int>(s.selection.size()) + 1), -1);
    s.seed = r;
    return s;
}

struct Built {
    PluginInstance* inst;
    std::map<Item, int> ids;  // item -> its number in the scenario
    std::vector<Item> selected;
    std::vector<char> strangers;  // the items in no queue, "0" each
};

static void build(Built* b, const Scenario& s) {
    b->inst = createTestInstance();
    PluginInstance* inst = b->inst;
    std::vector<Item> all;
    for (int q = 0; q < 2; ++q)
        for (int i = 0; i < s.counts[q]; ++i) {
            Item item = addItem(inst, q, std::to_string(s.texts[q][i]));
            b->ids[item] = static_cast<int>(all.size());
            all.push_back(item);
        }
    if (s.current) inst->currentSource = new FakeSource(1, 1000, 1000.0);
    if (s.pending) inst->pendingSource = new FakeSource(2, 1000, 1000.0);
    if (s.finished) inst->finishedSource = new FakeSource(3, 1000, 1000.0);
    inst->currentQueue = s.currentQueue;
    inst->pendingQueue = s.pendingQueue;
    inst->finishedQueue = s.finishedQueue;
    inst->forcedQueue = s.forcedQueue;
    inst->paramValues[3] = 0.5;  // random spread for the re-insertion of a retired item
    int strangers = 0;
    for (int g : s.selection) strangers = std::max(strangers, -g);
    b->strangers.assign(2 * static_cast<size_t>(strangers), '\0');
    for (int k = 0; k < strangers; ++k) b->strangers[2 * k] = '0';
    for (int g : s.selection) b->selected.push_back(g < 0 ? &b->strangers[2 * (-1 - g)] : all[g]);
}

static std::vector<int> idsOf(const Built& b, int q) {
    std::vector<int> out;
    for (int32_t i = 0; i < count(&b.inst->queues[q]); ++i) out.push_back(b.ids.at(get(&b.inst->queues[q], i)));
    return out;
}

// Both forms on the same scenario must leave the same queues, playback
// fields and destroyed sources.
static void expectBothFormsAgree(const Scenario& s, const std::string& where) {
    for (int32_t command : kCommands) {
        Built fast, plain;
        build(&fast, s);
        build(&plain, s);
        std::srand(s.seed);
        applySelectionCommand(fast.inst, command, fast.selected.data(), static_cast<int32_t>(fast.selected.size()));
        int fastDestroyed = fakeMedia.destroyed;
        std::srand(s.seed);
        reference::apply(plain.inst, command, plain.selected);
        int plainDestroyed = fakeMedia.destroyed - fastDestroyed;
        std::string at = where + " command " + std::to_string(command);
        for (int q = 0; q < 2; ++q) EXPECT_EQ(idsOf(fast, q), idsOf(plain, q)) << at << " queue " << q;
        EXPECT_EQ(fast.inst->currentQueue, plain.inst->currentQueue) << at;
        EXPECT_EQ(fast.inst->pendingSource == nullptr, plain.inst->pendingSource == nullptr) << at;
        EXPECT_EQ(fast.inst->forcedQueue, plain.inst->forcedQueue) << at;
        EXPECT_EQ(fastDestroyed, plainDestroyed) << at;
        destroyTestInstance(fast.inst);
        destroyTestInstance(plain.inst);
    }
}

// Every combination of playing, prepared and retired item and their queue
// numbers, each with queues of up to 12 entries and selections that repeat
// items, leave some out and name items in no queue, in any order.
TEST(SelectionCommands, EveryPlaybackStateWithRepeatedAndStrangeItems) {
    unsigned r = 777;
    auto next = [&r](int n) { return static_cast<int>((r = r * 1103515245u + 12345u) >> 16) % n; };
    for (int state = 0; state < 8 * 27; ++state) {
        for (int draw = 0; draw < 12; ++draw) {
            Scenario s;
            s.current = state & 1;
            s.pending = state >> 1 & 1;
            s.finished = state >> 2 & 1;
            s.currentQueue = state / 8 % 3 - 1;
            s.pendingQueue = state / 24 % 3 - 1;
            s.finishedQueue = state / 72 % 3 - 1;
            s.forcedQueue = next(3) - 1;
            for (int q = 0; q < 2; ++q) {
                s.counts[q] = next(13);
                s.texts[q].clear();
                for (int i = 0; i < s.counts[q]; ++i) s.texts[q].push_back(next(4));
            }
            int total = s.counts[0] + s.counts[1];
            for (int picks = next(2 * total + 2); picks > 0; --picks)
                s.selection.push_back(next(8) == 0 || total == 0 ? -1 - next(3) : next(total));
            s.seed = r;
            if (HasFailure()) return;
            expectBothFormsAgree(s, "state " + std::to_string(state) + " draw " + std::to_string(draw));
        }
    }
}

// Thousands of selected items: the look-up filter is in use, and the items
// in no queue and the entries not selected include some it lets through.
TEST(SelectionCommands, LargeSelectionsEqualTheItemByItemRules) {
    unsigned r = 99;
    auto next = [&r](int n) { return static_cast<int>((r = r * 1103515245u + 12345u) >> 16) % n; };
    for (int round = 0; round < 2; ++round) {
        Scenario s;
        s.current = s.pending = true;
        s.finished = round == 1;
        s.currentQueue = s.pendingQueue = 0;
        s.finishedQueue = 1;
        s.forcedQueue = -1;
        for (int q = 0; q < 2; ++q) {
            s.counts[q] = q == 0 ? 3000 : 1500;
            for (int i = 0; i < s.counts[q]; ++i) s.texts[q].push_back(next(50));
        }
        for (int k = 0; k < 4500; ++k) s.selection.push_back(next(3) == 0 ? -1 - next(2000) : next(4500));
        s.selection.insert(s.selection.begin(), {0, 1, 2, 3000});  // the in-use entries among the last treated
        s.seed = r;
        expectBothFormsAgree(s, "round " + std::to_string(round));
    }
}

TEST(SelectionCommands, OnePassEqualsTheItemByItemRules) {
    unsigned r = 12345;
    for (int round = 0; round < 4000 && !HasFailure(); ++round)
        expectBothFormsAgree(randomScenario(r), "round " + std::to_string(round));
}

struct Commands : ::testing::Test {
    PluginInstance* inst = nullptr;
    void SetUp() override { inst = createTestInstance(); }
    void TearDown() override { destroyTestInstance(inst); }
    // P plays from queue q at index 0, the entry behind it is prepared.
    void playFront(int q) {
        inst->currentSource = new FakeSource(1, 1000, 1000.0);
        inst->currentQueue = q;
        inst->pendingSource = new FakeSource(2, 1000, 1000.0);
        inst->pendingQueue = q;
    }
    void run(int32_t command, std::vector<Item> selected) {
        applySelectionCommand(inst, command, selected.data(), static_cast<int32_t>(selected.size()));
    }
};

TEST_F(Commands, PlayNextPutsTheSelectionBehindThePlayingItem) {
    Item p = addItem(inst, 0, "P");
    addItem(inst, 0, "A");
    Item x = addItem(inst, 0, "X");
    addItem(inst, 0, "B");
    Item y = addItem(inst, 0, "Y");
    addItem(inst, 1, "D");
    playFront(0);
    inst->forcedQueue = -1;
    run(kCmdPlayNext, {x, y});
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"P", "X", "Y", "A", "B"}));
    EXPECT_EQ(inst->pendingSource.load(), nullptr);
    EXPECT_EQ(inst->forcedQueue, 0);
    EXPECT_EQ(inst->currentQueue, 0);
    inst->nearEnd = 1;
    fakeMedia.files.push_back({"X", 5, 1000});
    schedulerStep(inst, true);
    EXPECT_EQ(fakeMedia.attempts, Texts{"X"});  // forced to the normal queue, past the playing entry
    EXPECT_EQ(get(&inst->queues[0], 0), p);
}

TEST_F(Commands, SetTypeMovesToTheEndOfTheOtherQueueOnly) {
    Item n1 = addItem(inst, 0, "n1");
    Item n2 = addItem(inst, 0, "n2");
    Item d = addItem(inst, 1, "d");
    run(kCmdSetTypeId, {d});  // already an ID item: nothing changes
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"n1", "n2"}));
    EXPECT_EQ(queueTexts(inst, 1), (Texts{"d"}));
    run(kCmdSetTypeId, {n1, n2});  // treated from the last selected: n2 arrives first
    EXPECT_EQ(queueTexts(inst, 0), Texts{});
    EXPECT_EQ(queueTexts(inst, 1), (Texts{"d", "n2", "n1"}));
    run(kCmdSetTypeNormal, {d});
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"d"}));
    EXPECT_EQ(queueTexts(inst, 1), (Texts{"n2", "n1"}));
}

TEST_F(Commands, RemovingThePlayingItemLetsItPlayOutWithoutGoingBack) {
    Item p = addItem(inst, 0, "P");
    addItem(inst, 0, "Q");
    playFront(0);
    MediaSource* playing = inst->currentSource;
    run(kCmdRemove, {p});
    EXPECT_EQ(queueTexts(inst, 0), Texts{"Q"});
    EXPECT_EQ(inst->currentQueue, -1);
    EXPECT_EQ(inst->currentSource.load(), playing);
    EXPECT_EQ(inst->pendingSource.load(), nullptr);  // Q moved up to where the prepared entry stood
    inst->finishedSource = inst->currentSource.exchange(nullptr);
    inst->finishedQueue = -1;  // the render passes the playing queue on at the switch
    releaseStep(inst);
    EXPECT_EQ(queueTexts(inst, 0), Texts{"Q"});  // nothing went back
}

TEST_F(Commands, ProlongKeepsThePreparedItemUnlessItMoves) {
    addItem(inst, 0, "P");
    Item a = addItem(inst, 0, "A");
    Item b = addItem(inst, 0, "B");
    addItem(inst, 0, "C");
    playFront(0);
    run(kCmdProlong, {b});
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"P", "A", "C", "B"}));
    EXPECT_NE(inst->pendingSource.load(), nullptr);  // A, the prepared entry, stayed
    run(kCmdProlong, {a});
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"P", "C", "B", "A"}));
    EXPECT_EQ(inst->pendingSource.load(), nullptr);
    EXPECT_EQ(inst->currentQueue, 0);
}

TEST_F(Commands, NothingSelectedOrUnknownCommandsChangeNothing) {
    Item a = addItem(inst, 0, "A");
    playFront(0);
    run(kCmdRemove, {});
    applySelectionCommand(inst, 1021, &a, 1);
    applySelectionCommand(inst, kCmdRemove, nullptr, 3);
    char other[] = "A";
    run(kCmdRemove, {other});  // the same text, not the same item
    EXPECT_EQ(queueTexts(inst, 0), Texts{"A"});
    EXPECT_NE(inst->pendingSource.load(), nullptr);
    EXPECT_TRUE(isSelectionCommand(kCmdProlong));
    EXPECT_FALSE(isSelectionCommand(1021));
}

TEST_F(Commands, SkipCurrentMovesThePositionToTheEnd) {
    skipCurrent(inst);  // nothing playing: nothing changes
    EXPECT_EQ(inst->position.load(), 0.0);
    inst->currentSource = new FakeSource(1, 5000, 1000.0);
    inst->position = 2.0;
    skipCurrent(inst);
    EXPECT_EQ(inst->position.load(), 5.0);
    inst->position = 7.0;  // already past the end: kept
    skipCurrent(inst);
    EXPECT_EQ(inst->position.load(), 7.0);
}
