/*
 * Holds the calling thread until a block is due, then pushes it to the queue and moves the frame
 * count on. Due times come from the total of frames since the clock's origin, so small errors in
 * sleeping do not add up.
 */
#include "host/stream/paced_sink.h"

#include <cmath>

#include "host/media/wake_word.h"

bool PacedQueueSink::writeBlock(const float* left, const float* right, int32_t frames) {
    int64_t start = frames_.load(std::memory_order_relaxed);
    Clock::time_point now = Clock::now();
    if (!started_) {
        origin_ = now;
        started_ = true;
    }
    auto offset = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(start / rate_));
    Clock::time_point due = origin_ + offset;
    double behind = std::chrono::duration<double>(now - due).count();
    if (behind > kLateSeconds) late_.fetch_add(1);
    if (behind > kRestartSeconds) {
        // Makes this block due now: when 1.5 s behind, the origin moves 1.5 s later and the
        // following blocks are paced from there.
        origin_ = now - offset;
        restarts_.fetch_add(1);
    } else {
        // Whole milliseconds, rounded up, as the system's own sleep counts.
        for (; now < due; now = Clock::now())
            sleepMilliseconds(int(std::ceil(std::chrono::duration<double, std::milli>(due - now).count())));
    }
    queue_->push(start, left, right, frames);
    frames_.store(start + frames, std::memory_order_relaxed);
    // True even when the queue dropped the block, so a full queue does not end the playing.
    return true;
}
