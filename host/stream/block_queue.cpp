/*
 * Carries stereo blocks from one pushing thread to one popping thread through slots allocated
 * once. push() fills a slot and then publishes it by storing tail_; front() lends the slot out in
 * place and pop() gives it back by storing head_. Each index has a single writer, so the samples
 * need no lock. The end frame and the wake word move on even when a full ring drops the block.
 */
#include "host/stream/block_queue.h"

#include <algorithm>
#include <cstring>

BlockQueue::BlockQueue(int32_t blocks, int32_t blockFrames)
    : slots_(std::max(blocks, 1)), blockFrames_(std::max(blockFrames, 1)) {
    samples_.assign(size_t(slots_) * 2 * size_t(blockFrames_), 0.0f);
    starts_.assign(size_t(slots_), 0);
    lengths_.assign(size_t(slots_), 0);
}

// head_ and tail_ count blocks and wrap at 2^32; their difference is the fill.
bool BlockQueue::push(int64_t startFrame, const float* left, const float* right, int32_t frames) {
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    uint32_t head = head_.load(std::memory_order_acquire);
    // A negative length counts as 0, and end_ below moves by the cut length, not by the one asked
    // for.
    frames = std::min(std::max(frames, 0), blockFrames_);
    end_.store(startFrame + frames, std::memory_order_release);
    if (tail - head >= uint32_t(slots_)) {
        (outage_.load() ? droppedInOutage_ : droppedBehind_).fetch_add(1);
        bumpWakeWord(&pushed_);  // the end moved on
        return false;
    }
    size_t slot = tail % uint32_t(slots_);
    float* l = &samples_[slot * 2 * size_t(blockFrames_)];
    std::memcpy(l, left, size_t(frames) * sizeof(float));
    std::memcpy(l + blockFrames_, right, size_t(frames) * sizeof(float));
    starts_[slot] = startFrame;
    lengths_[slot] = frames;
    // The release store makes the samples, start and length above visible first; stored any
    // earlier, the encoder thread could read a half-filled slot.
    tail_.store(tail + 1, std::memory_order_release);
    bumpWakeWord(&pushed_);
    return true;
}

bool BlockQueue::front(QueuedBlock* block) const {
    uint32_t head = head_.load(std::memory_order_relaxed);
    if (tail_.load(std::memory_order_acquire) == head) return false;
    size_t slot = head % uint32_t(slots_);
    const float* l = &samples_[slot * 2 * size_t(blockFrames_)];
    *block = {starts_[slot], lengths_[slot], l, l + blockFrames_};
    return true;
}

void BlockQueue::pop() {
    uint32_t head = head_.load(std::memory_order_relaxed);
    // From here push() may overwrite the slot, so pointers from front() are dead. On an empty ring
    // nothing moves.
    if (tail_.load(std::memory_order_acquire) != head) head_.store(head + 1, std::memory_order_release);
}

int32_t BlockQueue::queued() const {
    return int32_t(tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire));
}
