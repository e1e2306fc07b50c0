#include "host/stream/block_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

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
    int64_t received = 0, lastStart = -1;
    bool whole = true;
    while (received + q.droppedBehind() < kBlocks || q.queued() > 0) {
        QueuedBlock b;
        if (!q.front(&b)) {
            std::this_thread::yield();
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
}

}  // namespace
