#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render.h"
#include "engine/scheduler.h"
#include "support/instance_fixture.h"

using Texts = std::vector<std::string>;

TEST(Reinsert, PositionsFollowTheSpread) {
    struct Case {
        int32_t n;
        double x;
        int32_t p;
    } cases[] = {
        {4, 0.0, 4},     // random 0: to the end
        {4, 0.9999, 1},  // random 100, r mod 10000 = 9999
        {4, 0.25, 3},    // random 50, r mod 10000 = 5000
        {0, 0.5, 0},     // the queue held only this item
        {1, 0.9, 1},
        {1000, 0.5, 501},  // 500.5 rounds up
        {4, 0.1, 4},       // 3.7: the last place is reachable with a spread above 0
        {4, 0.5, 3},       // 2.5 rounds up
        {4, -1e12, 4},     // out-of-range spreads stay within the queue
        {4, 1e300, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(reinsertPosition(c.n, c.x), c.p) << c.n << " " << c.x;
}

class Scheduler : public InstanceAt1kHz {
protected:
    void media(const std::string& path, int id, int64_t frames) {
        fakeMedia.files.push_back({path, id, frames});
        addItem(inst, id >= 100 ? 1 : 0, path);
    }
    void setRandom(double percent) { inst->paramValues[3] = percent / 100; }
    void setIdMinutes(double minutes) { inst->paramValues[2] = (minutes - 0.5) / 1199.5; }
    int pendingId() {
        auto* s = static_cast<FakeSource*>(inst->pendingSource.load());
        return s ? s->id : -1;
    }
    // Plays blocks with an idle step after each; returns the item id heard at
    // the start of each item, in order.
    std::vector<int> play(int blocks, int32_t frames = 100) {
        std::vector<int> order;
        std::vector<float> l(frames), r(frames);
        float* outs[2] = {l.data(), r.data()};
        for (int b = 0; b < blocks; ++b) {
            inst->effect.dispatcher(&inst->effect, effIdle, 0, 0, nullptr, 0);
            processReplacing(&inst->effect, nullptr, outs, frames);
            for (int j = 0; j < frames; ++j) {
                if (r[j] == 0 && l[j] != 0) order.push_back(int(l[j]));  // an item's first frame
                if (l[j] == 0 && !order.empty()) ++silentFrames;
            }
        }
        return order;
    }
    int silentFrames = 0;
};

TEST_F(Scheduler, ReleasePutsTheFinishedItemBackByTheSpread) {
    for (const char* p : {"T1", "T2", "T3", "T4", "T5"}) addItem(inst, 0, p);
    inst->finishedSource = new FakeSource(1, 10, 1000);
    inst->finishedQueue = 0;
    setRandom(0);
    schedulerStep(inst, false);
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"T2", "T3", "T4", "T5", "T1"}));
    EXPECT_EQ(inst->finishedSource.load(), nullptr);
    EXPECT_EQ(fakeMedia.destroyed, 1);

    inst->finishedSource = new FakeSource(1, 10, 1000);
    inst->finishedQueue = -1;  // its entry was removed or moved: nothing goes back
    schedulerStep(inst, false);
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"T2", "T3", "T4", "T5", "T1"}));
    EXPECT_EQ(fakeMedia.destroyed, 2);
}

TEST_F(Scheduler, FirstPickIsAnIdItemThenTheIntervalDecides) {
    media("n1", 1, 2000);
    media("n2", 2, 2000);
    media("id1", 100, 500);
    setRandom(0);
    setIdMinutes(10);
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), 100);
    EXPECT_EQ(inst->pendingQueue.load(), 1);
    delete static_cast<FakeSource*>(inst->pendingSource.exchange(nullptr));

    inst->secondsSinceId = 599.9;
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), 1);
    delete static_cast<FakeSource*>(inst->pendingSource.exchange(nullptr));
    inst->secondsSinceId = 600;
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), 100);
    delete static_cast<FakeSource*>(inst->pendingSource.exchange(nullptr));
    inst->forcedQueue = 0;  // a forced queue overrides the interval
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), 1);
    EXPECT_EQ(inst->forcedQueue, -1);
}

TEST_F(Scheduler, NothingToPrepareWhilePlayingUntilNearTheEnd) {
    media("n1", 1, 2000);
    media("n2", 2, 2000);
    inst->currentSource = new FakeSource(1, 2000, 1000);
    inst->currentQueue = 0;
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), -1);
    inst->nearEnd = 1;
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), 2);  // behind the playing entry
    EXPECT_EQ(inst->nearEnd.load(), 0);
}

TEST_F(Scheduler, RotationPlaysGaplessWithIdsAtTheInterval) {
    media("n1", 1, 4000);
    media("n2", 2, 4000);
    media("n3", 3, 4000);
    media("id1", 100, 1000);
    setRandom(0);
    setIdMinutes(0.5);  // 30 s
    std::vector<int> order = play(450);  // 45 s
    // The ID clock starts when the first ID item ends (1 s) and is read at
    // the pick, 3 s before a change: the pick at 30 s reads 29 s, so the
    // ID comes at the change after, at 37 s.
    EXPECT_EQ(order, (std::vector<int>{100, 1, 2, 3, 1, 2, 3, 1, 2, 3, 100, 1, 2}));
    EXPECT_EQ(silentFrames, 0);
}

TEST_F(Scheduler, OnlyIdItemsPlayWhenTheNormalQueueIsEmpty) {
    media("id1", 100, 1000);
    media("id2", 101, 1000);
    setRandom(0);
    EXPECT_EQ(play(50), (std::vector<int>{100, 101, 100, 101, 100}));
}

TEST_F(Scheduler, IdQueueHoldingOnlyThePlayingItemFallsBackToNormal) {
    media("n1", 1, 4000);
    media("id1", 100, 4000);
    inst->currentSource = new FakeSource(100, 4000, 1000);
    inst->currentQueue = 1;
    inst->nearEnd = 1;
    inst->secondsSinceId = 1e9;
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), 1);
    EXPECT_EQ(inst->pendingQueue.load(), 0);
}

// With nothing to prepare in the normal queue (its only item is playing),
// an ID still waits for its interval; only files that fail give way.
TEST_F(Scheduler, ANormalQueueWithNothingToPrepareDoesNotBringAnIdEarly) {
    media("n1", 1, 4000);
    media("id1", 100, 4000);
    inst->currentSource = new FakeSource(1, 4000, 1000);
    inst->currentQueue = 0;
    inst->nearEnd = 1;
    inst->secondsSinceId = 10;
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), -1);
    EXPECT_EQ(fakeMedia.openAttempts, 0);
}

TEST_F(Scheduler, ASingleItemRepeatsAfterItIsPutBack) {
    media("n1", 1, 300);
    EXPECT_EQ(play(10), (std::vector<int>{1, 1, 1}));
}

TEST_F(Scheduler, FilesThatWillNotOpenLoseTheirTurnInsteadOfHoldingTheRotation) {
    addItem(inst, 0, "missing-a");
    media("n1", 1, 500);
    addItem(inst, 0, "");
    media("n2", 2, 500);
    setRandom(0);
    EXPECT_EQ(play(30), (std::vector<int>{1, 2, 1, 2, 1, 2}));
    // Every item is still in the list.
    Texts normal = queueTexts(inst, 0);
    EXPECT_EQ(normal.size(), 4u);
}

TEST_F(Scheduler, AQueueOfOnlyMissingFilesTriesEachOncePerStep) {
    for (const char* p : {"gone1", "gone2", "gone3"}) addItem(inst, 0, p);
    addItem(inst, 1, "gone-id");
    for (int step = 1; step <= 3; ++step) {
        schedulerStep(inst, true);
        EXPECT_EQ(fakeMedia.openAttempts, 4 * step);
        EXPECT_EQ(pendingId(), -1);
        EXPECT_EQ(inst->nearEnd.load(), 0);
    }
    EXPECT_EQ(count(&inst->queues[0]), 3);
    EXPECT_EQ(count(&inst->queues[1]), 1);
}

TEST_F(Scheduler, AMissingIdItemFallsBackToTheNormalQueue) {
    addItem(inst, 1, "gone-id");
    media("n1", 1, 500);
    schedulerStep(inst, true);
    EXPECT_EQ(pendingId(), 1);
    EXPECT_EQ(inst->pendingQueue.load(), 0);
    EXPECT_EQ(fakeMedia.attempts, (Texts{"gone-id", "n1"}));
}

TEST_F(Scheduler, AVanishedLibraryCostsABoundedNumberOfOpensPerStep) {
    for (int i = 0; i < 100; ++i) addItem(inst, 0, "gone" + std::to_string(i));
    media("n1", 1, 500);  // the only playable item, last in the queue
    setRandom(0);         // failed items go to the end
    int steps = 0;
    while (pendingId() != 1 && steps < 10) {
        int before = fakeMedia.openAttempts;
        schedulerStep(inst, true);
        EXPECT_LE(fakeMedia.openAttempts - before, 32);
        ++steps;
    }
    EXPECT_EQ(pendingId(), 1);
    EXPECT_EQ(steps, 4);  // 32 + 32 + 32 failures, then the rest and n1
    EXPECT_EQ(count(&inst->queues[0]), 101);
}

TEST_F(Scheduler, EachQueueHasItsOwnBoundOnFailedOpens) {
    for (int i = 0; i < 40; ++i) addItem(inst, 1, "gone-id" + std::to_string(i));
    for (int i = 0; i < 40; ++i) addItem(inst, 0, "gone" + std::to_string(i));
    schedulerStep(inst, true);  // a new instance wants an ID first
    ASSERT_EQ(fakeMedia.attempts.size(), 64u);
    EXPECT_EQ(fakeMedia.attempts[31], "gone-id31");
    EXPECT_EQ(fakeMedia.attempts[32], "gone0");
    EXPECT_EQ(count(&inst->queues[0]) + count(&inst->queues[1]), 80);
}

// Unopenable files in the queue that is due never silence the other one:
// its items keep starting in turn, and no step costs more than 32 failed
// opens per queue. Items of 0.5 s, 20 s of playback.
TEST_F(Scheduler, UnopenableItemsInTheDueQueueLetTheOtherQueuePlay) {
    struct Case {
        int unopenable;
        int badQueue;  // 1: the IDs are gone and an ID is always due; 0: the normal items are gone
    };
    std::vector<Case> cases;
    for (int bad : {1, 0})
        for (int n : {1, 31, 32, 40, 100}) cases.push_back({n, bad});
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        int good = c.badQueue == 1 ? 1 : 100;  // ids of the playable pair in the other queue
        for (int i = 0; i < c.unopenable; ++i) addItem(inst, c.badQueue, "gone" + std::to_string(i));
        media("a", good, 500);
        media("b", good + 1, 500);
        setRandom(50);
        setIdMinutes(0.5);
        int mostFailedInAStep = 0;
        std::vector<int> starts;
        for (int step = 0; step < 200; ++step) {
            int failedBefore = fakeMedia.openAttempts - fakeMedia.opened;
            std::vector<int> heard = play(1);
            starts.insert(starts.end(), heard.begin(), heard.end());
            mostFailedInAStep = std::max(mostFailedInAStep, fakeMedia.openAttempts - fakeMedia.opened - failedBefore);
        }
        SCOPED_TRACE("unopenable " + std::to_string(c.unopenable) + " in queue " + std::to_string(c.badQueue));
        EXPECT_EQ(starts.size(), 40u);
        for (size_t i = 0; i < starts.size() && i < 40; ++i) EXPECT_EQ(starts[i], good + int(i % 2)) << i;
        EXPECT_EQ(mostFailedInAStep, std::min(c.unopenable, 32));
        EXPECT_EQ(silentFrames, 0);
        EXPECT_EQ(count(&inst->queues[c.badQueue]), c.unopenable);
    }
}

// Stored values that would break the rotation are replaced: one that is
// not a number acts as the default, an interval below 0.5 min as 0.5 min;
// every other value acts as the formula gives it. Items of 5 s, the first
// ID included: with an interval of 30 s the pick at 37 s reads 32 s and
// brings the next ID at 40 s.
TEST_F(Scheduler, StoredSpreadAndIntervalOutsideTheirRangeStillRotate) {
    struct Case {
        double randomNorm, idNorm;
        bool inOrder;     // acts as random 0
        bool idAt40Secs;  // acts as IDint 0.5
        bool idFirst = true;
    } cases[] = {
        {-1e7, 0.0, true, true},                     // random -1e9 %
        {-INFINITY, NAN, false, false},              // defaults: 50 %, 10 min
        {1e28, -1e30, false, true},                  // 1e30 %, 0.5 min
        {NAN, 1e30, false, false, false},            // 50 %, 1.2e33 min: longer than a new instance's clock
        {-0.01, -INFINITY, true, false},             // as 0 %, 10 min
        {1.5, (2000 - 0.5) / 1199.5, false, false},  // 150 %, 2000 min
        {0.0, -0.0001, true, true},                  // 0 %, just below 0.5 min
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        for (int i = 1; i <= 5; ++i) media("n" + std::to_string(i), i, 5000);
        media("id1", 100, 5000);
        inst->paramValues[3] = c.randomNorm;
        inst->paramValues[2] = c.idNorm;
        std::srand(7);
        std::vector<int> starts = play(410);
        ASSERT_EQ(starts.size(), 9u) << c.randomNorm;
        EXPECT_EQ(starts[0] == 100, c.idFirst) << c.idNorm;
        if (c.inOrder) {
            EXPECT_EQ(std::vector<int>(starts.begin() + 1, starts.begin() + 8), (std::vector<int>{1, 2, 3, 4, 5, 1, 2}));
        }
        for (size_t i = 1; i + 1 < starts.size(); ++i) EXPECT_NE(starts[i], starts[i + 1]) << c.randomNorm;
        EXPECT_LT(starts[7], 100);
        EXPECT_EQ(starts[8] == 100, c.idAt40Secs) << c.idNorm;
    }
}

TEST_F(Scheduler, AnIdLongerThanTheIntervalIsFollowedByANormalItem) {
    media("n1", 1, 5000);
    media("n2", 2, 5000);
    media("id1", 100, 40000);  // 40 s against an interval of 30 s
    media("id2", 101, 5000);
    setRandom(0);
    setIdMinutes(0.5);
    // The clock reads 0 at the picks during id1 and counts from its end (40 s):
    // the pick at 67 s reads 27 s, the one at 72 s 32 s.
    EXPECT_EQ(play(1000), (std::vector<int>{100, 1, 2, 1, 2, 1, 2, 1, 101, 2, 1, 2, 1}));
}
