// The stream's end of the player: hands each block to the encoder's queue
// no sooner than the clock reaches it, as a sound device would take it, and
// counts the blocks that came late.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

#include "host/render/player.h"
#include "host/stream/block_queue.h"

class PacedQueueSink final : public BlockSink {
public:
    // A block is late when it is ready more than this after its time.
    static constexpr double kLateSeconds = 0.2;
    // Further behind than this, the clock starts again from the block at
    // hand rather than racing to catch up.
    static constexpr double kRestartSeconds = 1.0;

    PacedQueueSink(BlockQueue* queue, double sampleRate) : queue_(queue), rate_(sampleRate) {}
    bool writeBlock(const float* left, const float* right, int32_t frames) override;

    int64_t frames() const { return frames_.load(); }
    int64_t lateBlocks() const { return late_.load(); }
    int64_t clockRestarts() const { return restarts_.load(); }

private:
    using Clock = std::chrono::steady_clock;
    BlockQueue* queue_;
    double rate_;
    bool started_ = false;
    Clock::time_point origin_;  // when frame 0 is due
    std::atomic<int64_t> frames_{0}, late_{0}, restarts_{0};
};
