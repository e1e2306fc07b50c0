#include "host/stream/block_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kMissedMs = 5000;  // far past any wake-up a push or wake() owes

// A block whose samples say which frame they are: left = frame, right = -frame.
struct NumberedBlock {
    std::vector<float> left, right;
    NumberedBlock(int64_t start, int32_t frames) : left(size_t(frames)), right(size_t(frames)) {
        for (int32_t i = 0; i < frames; ++i) {
            left[size_t(i)] = float(start + i);
            right[size_t(i)] = -float(start + i);
        }
    }
};

bool push(BlockQueue* q, int64_t start, int32_t frames) {
    NumberedBlock b(start, frames);
    return q->push(start, b.left.data(), b.right.data(), frames);
}

bool holdsFrames(const QueuedBlock& b, int64_t start, int32_t frames) {
    if (b.startFrame != start || b.frames != frames) return false;
    for (int32_t i = 0; i < frames; ++i)
        if (b.left[i] != float(start + i) || b.right[i] != -float(start + i)) return false;
    return true;
}

TEST(BlockQueue, KeepsOrderAndDropsWhenFullWithoutOverwriting) {
    BlockQueue q(3, 4);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(push(&q, i * 4, 4));
    EXPECT_FALSE(push(&q, 12, 4));  // full: the newest is dropped, the queued ones stay
    q.setOutage(true);
    EXPECT_FALSE(push(&q, 16, 4));
    EXPECT_EQ(1, q.droppedBehind());
    EXPECT_EQ(1, q.droppedInOutage());
    EXPECT_EQ(20, q.endFrame());  // the producer's clock moves on even for dropped blocks
    QueuedBlock b;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(q.front(&b));
        EXPECT_TRUE(holdsFrames(b, i * 4, 4)) << i;
        q.pop();
    }
    EXPECT_FALSE(q.front(&b));
    q.pop();  // popping an empty queue changes nothing
    EXPECT_EQ(0, q.queued());
    EXPECT_TRUE(push(&q, 20, 4));
    ASSERT_TRUE(q.front(&b));
    EXPECT_TRUE(holdsFrames(b, 20, 4));
}

TEST(BlockQueue, CutsABlockLongerThanASlot) {
    BlockQueue q(2, 4);
    EXPECT_TRUE(push(&q, 0, 6));
    QueuedBlock b;
    ASSERT_TRUE(q.front(&b));
    EXPECT_TRUE(holdsFrames(b, 0, 4));
    EXPECT_EQ(4, q.endFrame());
}

// One thread pushes at its own pace while the other pops: every block that
// was not dropped arrives whole and in order, and none arrives twice.
TEST(BlockQueue, TwoThreadsSeeWholeBlocksInOrder) {
    constexpr int32_t kFrames = 64, kBlocks = 20000;
    BlockQueue q(8, kFrames);
    std::thread producer([&] {
        for (int i = 0; i < kBlocks; ++i) {
            push(&q, int64_t(i) * kFrames, kFrames);
            if (i % 7 == 0) std::this_thread::yield();
        }
    });
    int64_t received = 0, lastStart = -1, missed = 0;
    bool whole = true;
    // The consumer sleeps as the stream's thread does: a push it missed
    // would leave it asleep until the limit.
    while (received + q.droppedBehind() < kBlocks || q.queued() > 0) {
        uint32_t seen = q.pushes();
        QueuedBlock b;
        if (!q.front(&b)) {
            if (received + q.droppedBehind() >= kBlocks) continue;
            auto before = std::chrono::steady_clock::now();
            q.waitForPush(seen, kMissedMs);
            missed += std::chrono::steady_clock::now() - before >= std::chrono::milliseconds(kMissedMs);
            continue;
        }
        whole = whole && b.startFrame > lastStart && holdsFrames(b, b.startFrame, kFrames);
        lastStart = b.startFrame;
        q.pop();
        ++received;
    }
    producer.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(kBlocks, received + q.droppedBehind());
    EXPECT_EQ(missed, 0) << "waits that slept through a push";
}

// A wait with no limit on an empty queue ends when another thread wakes it,
// as stop() does; a wait after the wake returns at once.
TEST(BlockQueue, AWakeEndsAWaitWithNoLimit) {
    BlockQueue q(4, 16);
    uint32_t seen = q.pushes();
    std::atomic<bool> back{false};
    std::thread waiter([&] {
        q.waitForPush(seen, -1);
        back.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q.wake();
    waiter.join();
    EXPECT_TRUE(back.load());
    auto before = std::chrono::steady_clock::now();
    q.waitForPush(seen, kMissedMs);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(kMissedMs));
}

}  // namespace
