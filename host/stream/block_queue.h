// The audio on its way from the audio thread to the encoder: a ring of
// blocks, all allocated at the start. One thread pushes, one pops; a push
// never waits and never allocates: when the ring is full the block is
// dropped and counted, so a slow encoder or network can cost audio but can
// never stall the plug-in. The encoder thread sleeps until a push.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "host/media/wake_word.h"

struct QueuedBlock {
    int64_t startFrame = 0;  // in the player's output frames
    int32_t frames = 0;
    const float* left = nullptr;
    const float* right = nullptr;
};

class BlockQueue {
public:
    // `blocks` slots of at most `blockFrames` stereo frames each.
    BlockQueue(int32_t blocks, int32_t blockFrames);

    // Audio thread. False (and counted as dropped) when the ring is full; a
    // block longer than a slot is cut to the slot's length.
    bool push(int64_t startFrame, const float* left, const float* right, int32_t frames);
    // Drops count as lost to an outage while this is set (the encoder side
    // sets it while the server is away), otherwise as fallen behind.
    void setOutage(bool away) { outage_.store(away); }

    // Encoder thread: the oldest block, valid until pop(); false when empty.
    bool front(QueuedBlock* block) const;
    void pop();
    // One past the last frame pushed so far.
    int64_t endFrame() const { return end_.load(std::memory_order_acquire); }
    // Encoder thread: read pushes() before looking at the queue, then sleep
    // until a push (dropped or not) or a wake() after it, or timeoutMs (< 0:
    // no limit); it may return early, so look again.
    uint32_t pushes() const { return pushed_.value.load(); }
    void waitForPush(uint32_t seen, int timeoutMs) { waitForWakeWord(&pushed_, seen, timeoutMs); }
    // Any thread: ends a waitForPush, as when the encoder thread is to stop.
    void wake() { bumpWakeWord(&pushed_); }

    int32_t capacity() const { return slots_; }
    int32_t blockFrames() const { return blockFrames_; }
    int32_t queued() const;
    int64_t droppedBehind() const { return droppedBehind_.load(); }
    int64_t droppedInOutage() const { return droppedInOutage_.load(); }

private:
    int32_t slots_, blockFrames_;
    std::vector<float> samples_;  // slot i: left at 2*i*blockFrames_, right after it
    std::vector<int64_t> starts_;
    std::vector<int32_t> lengths_;
    std::atomic<uint32_t> head_{0};  // next slot to pop (encoder thread writes)
    std::atomic<uint32_t> tail_{0};  // next slot to fill (audio thread writes)
    std::atomic<int64_t> end_{0};
    std::atomic<bool> outage_{false};
    std::atomic<int64_t> droppedBehind_{0}, droppedInOutage_{0};
    WakeWord pushed_;
};
