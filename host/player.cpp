/*
 * Drives a plug-in block by block, hands its sound to a sink and gives it idle time after a set
 * number of frames. After start there are two paths: runDeterministic renders and idles on the
 * calling thread, while startAudioThread renders in audioLoop and the caller idles through
 * serviceIdle. On the second path the threads share rendered_, idleFrame_, audioRunning_ and
 * stopWanted_ under lock_ and wake one another through changed_. finish stops the thread before
 * switching the plug-in off.
 */
#include "host/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/contract_checks.h"
#include "host/plugin_loader.h"
#include "host/project.h"

Player::Player(AEffect* effect, BlockSink* sink, const PlayerSettings& settings)
    : effect_(effect), sink_(sink), settings_(settings) {
    // At least 1, since the next line divides by it and the buffers take their size from it.
    if (settings_.blockFrames < 1) settings_.blockFrames = 1;
    // 0.05 s at 44100 Hz in blocks of 512 is 2205 / 512 = 4.3, so 4 blocks and 2048 idle frames.
    // Anything below one block becomes one.
    long blocks = std::lround(settings_.idleSeconds * settings_.sampleRate / settings_.blockFrames);
    idleBlocks_ = blocks < 1 ? 1 : int32_t(blocks);
    idleFrames_ = int64_t(idleBlocks_) * settings_.blockFrames;
    left_.assign(size_t(settings_.blockFrames), 0.0f);
    right_.assign(size_t(settings_.blockFrames), 0.0f);
    silence_.assign(size_t(settings_.blockFrames), 0.0f);
}

// Destroying a std::thread that is still joinable ends the program, so it is joined here even when
// finish was not called.
Player::~Player() { stopAudioThread(); }

void Player::indexQueues(const uint8_t* chunk, size_t size) {
    index_.build(chunk, size);
    indexed_ = true;
}

// The plug-in's chunk buffer is read where it lies: it stays valid until the
// next effGetChunk, and a copy of a large project would double its memory.
void Player::reindexQueues() {
    void* data = nullptr;
    VstIntPtr size = dispatch(effect_, effGetChunk, 0, 0, &data);
    ++chunkReads_;
    // A null chunk or a size of 0 or less is indexed as empty.
    indexQueues(static_cast<const uint8_t*>(data), data && size > 0 ? size_t(size) : 0);
}

void Player::start() {
    // A caller that already passed a chunk to indexQueues saves this chunk read.
    if (!indexed_) reindexQueues();
    // Rate and block size are announced before the plug-in is switched on, and one idle runs
    // before the first block.
    dispatch(effect_, effSetSampleRate, 0, 0, nullptr, float(settings_.sampleRate));
    dispatch(effect_, effSetBlockSize, 0, settings_.blockFrames);
    dispatch(effect_, effMainsChanged, 0, 1);
    runIdle();
}

// With 1000 frames in total and blocks of 512, the block at 512 gets 488. A negative total means
// no end, so blocks are always full.
int32_t Player::blockSize(int64_t start) const {
    if (settings_.totalFrames < 0) return settings_.blockFrames;
    return int32_t(std::min<int64_t>(settings_.blockFrames, settings_.totalFrames - start));
}

bool Player::renderBlock(int64_t start, int32_t frames) {
    float* outputs[2] = {left_.data(), right_.data()};
    float* inputs[2] = {silence_.data(), silence_.data()};  // the plug-in has none; a careful host passes silence
    tracker_.beginBlock(start);
    // The same float that effSetSampleRate announced, because checkReadRequest compares rates
    // exactly.
    beginRenderContract(frames, float(settings_.sampleRate));
    effect_->processReplacing(effect_, inputs, outputs, frames);
    endRenderContract();
    tracker_.endBlock();
    return sink_->writeBlock(left_.data(), right_.data(), frames);
}

// Runs before effIdle, while the item that started last is still the
// playing one: the plug-in cannot switch again until idle has retired the
// item before it.
void Player::nameNewQueues() {
    size_t heard = tracker_.count();
    if (heard == queuesNamed_) return;
    for (size_t i = queuesNamed_; i < heard; ++i) {
        int32_t queues = index_.queuesOf(tracker_.item(i).path);
        // Here 1 means the first queue alone and 2 the second alone; any other answer leaves the
        // queue open as -1.
        int32_t queue = queues == 1 ? 0 : queues == 2 ? 1 : -1;
        // Only the newest item can be settled this way, since the chunk tells the current queue
        // and not earlier ones.
        if (queue < 0 && i + 1 == heard) {
            // In both queues (or added since the index was built): the
            // plug-in's current queue says which one it came from.
            void* data = nullptr;
            VstIntPtr size = dispatch(effect_, effGetChunk, 0, 0, &data);
            ++chunkReads_;
            int32_t current = data && size > 0 ? chunkCurrentQueue(static_cast<const uint8_t*>(data), size_t(size)) : -1;
            if (current == 0 || current == 1) queue = current;
        }
        tracker_.setQueue(i, queue);
    }
    queuesNamed_ = heard;
}

void Player::runIdle() {
    nameNewQueues();
    dispatch(effect_, effIdle);
    ++idleCalls_;
}

void Player::runDeterministic(void (*progress)(int64_t, void*), void* context) {
    int64_t start = framesDone();
    // A negative total renders nothing here, as this loop needs an end.
    while (settings_.totalFrames >= 0 && start < settings_.totalFrames) {
        if (settings_.stopNow && settings_.stopNow()) break;
        int32_t frames = blockSize(start);
        bool ok = renderBlock(start, frames);
        start += frames;
        {
            std::lock_guard<std::mutex> hold(lock_);
            rendered_ = start;
        }
        if (!ok) break;
        if (start - idleFrame_ >= idleFrames_) {
            idleFrame_ = start;
            runIdle();
        }
        if (progress) progress(start, context);
    }
}

void Player::audioLoop() {
    markAudioThread();
    for (;;) {
        int64_t start;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // Lets rendering run at most about two idle periods ahead: with idleFrames_ at 2048,
            // no new block starts once 4096 frames have passed since the last idle.
            changed_.wait(hold, [&] {
                return stopWanted_ || !settings_.audioWaitsForIdle || rendered_ - idleFrame_ < 2 * idleFrames_;
            });
            if (stopWanted_) break;
            start = rendered_;
        }
        if (settings_.totalFrames >= 0 && start >= settings_.totalFrames) break;
        if (settings_.stopNow && settings_.stopNow()) break;
        int32_t frames = blockSize(start);
        // Rendered without the lock, so serviceIdle can go on while the plug-in works.
        bool ok = renderBlock(start, frames);
        bool idleDue;
        {
            std::lock_guard<std::mutex> hold(lock_);
            rendered_ = start + frames;
            idleDue = rendered_ - idleFrame_ >= idleFrames_;
        }
        if (idleDue) changed_.notify_all();
        if (!ok) break;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Lets serviceIdle see the end however the loop was left, instead of waiting for frames
        // that will not come.
        audioRunning_ = false;
    }
    changed_.notify_all();
}

void Player::startAudioThread() {
    if (audio_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set before the thread exists, so a serviceIdle call that comes first does not take the
        // play for finished.
        audioRunning_ = true;
        stopWanted_ = false;
    }
    audio_ = std::thread(&Player::audioLoop, this);
}

// Returns true without idling when the timeout passes with no idle due. Once the audio thread has
// ended it idles anyway and returns false, so a caller's loop finishes with one last idle.
bool Player::serviceIdle(int timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                      [&] { return !audioRunning_ || rendered_ - idleFrame_ >= idleFrames_; });
    bool running = audioRunning_;
    if (running && rendered_ - idleFrame_ < idleFrames_) return true;
    // Moved on before idle runs, so frames rendered during a slow idle count towards the next one.
    idleFrame_ = rendered_;
    hold.unlock();
    runIdle();  // the audio thread may go on meanwhile: idle and render overlap as in a real host
    changed_.notify_all();
    return running;
}

void Player::stopAudioThread() {
    // Makes a second call harmless, as when the destructor follows finish.
    if (!audio_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopWanted_ = true;
    }
    changed_.notify_all();
    audio_.join();
}

void Player::finish() {
    stopAudioThread();
    dispatch(effect_, effMainsChanged, 0, 0);
    // Names items that started after the last idle, as no further idle will do it.
    nameNewQueues();
}

int64_t Player::framesDone() const {
    std::lock_guard<std::mutex> hold(lock_);
    return rendered_;
}
