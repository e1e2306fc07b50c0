#include "host/render/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/plugin/contract_checks.h"
#include "host/plugin/plugin_loader.h"
#include "host/project/project.h"

namespace {

// How far the audio thread may run past the start of the last finished idle
// call, in audio time: about a workstation's idle timer period. A block
// longer than half of it waits for an idle call made after the block before.
constexpr double kLeadSeconds = 0.040;

}  // namespace

Player::Player(AEffect* effect, BlockSink* sink, const PlayerSettings& settings)
    : effect_(effect), sink_(sink), settings_(settings) {
    if (settings_.blockFrames < 1) settings_.blockFrames = 1;
    long blocks = std::lround(settings_.idleSeconds * settings_.sampleRate / settings_.blockFrames);
    idleBlocks_ = blocks < 1 ? 1 : int32_t(blocks);
    idleFrames_ = int64_t(idleBlocks_) * settings_.blockFrames;
    long leadBlocks = long(kLeadSeconds * settings_.sampleRate / settings_.blockFrames);
    // Never less than an idle interval: the audio thread would wait for an
    // idle call that is not due yet.
    leadFrames_ = std::max(int64_t(leadBlocks < 1 ? 1 : leadBlocks) * settings_.blockFrames, idleFrames_);
    left_.assign(size_t(settings_.blockFrames), 0.0f);
    right_.assign(size_t(settings_.blockFrames), 0.0f);
    silence_.assign(size_t(settings_.blockFrames), 0.0f);
}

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
    indexQueues(static_cast<const uint8_t*>(data), data && size > 0 ? size_t(size) : 0);
}

void Player::start() {
    if (!indexed_) reindexQueues();
    dispatch(effect_, effSetSampleRate, 0, 0, nullptr, float(settings_.sampleRate));
    dispatch(effect_, effSetBlockSize, 0, settings_.blockFrames);
    dispatch(effect_, effMainsChanged, 0, 1);
    runIdle();
}

int32_t Player::blockSize(int64_t start) const {
    if (settings_.totalFrames < 0) return settings_.blockFrames;
    return int32_t(std::min<int64_t>(settings_.blockFrames, settings_.totalFrames - start));
}

bool Player::renderBlock(int64_t start, int32_t frames, bool* itemBegan) {
    float* outputs[2] = {left_.data(), right_.data()};
    float* inputs[2] = {silence_.data(), silence_.data()};  // the plug-in has none; a careful host passes silence
    size_t heard = tracker_.count();
    tracker_.beginBlock(start);
    beginRenderContract(frames, float(settings_.sampleRate));
    effect_->processReplacing(effect_, inputs, outputs, frames);
    endRenderContract();
    tracker_.endBlock();
    *itemBegan = tracker_.count() != heard;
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
        int32_t queue = queues == 1 ? 0 : queues == 2 ? 1 : -1;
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
    int64_t idleFrame = idleBegan_.load();
    while (settings_.totalFrames >= 0 && start < settings_.totalFrames) {
        if (settings_.stopNow && settings_.stopNow()) break;
        int32_t frames = blockSize(start);
        bool itemBegan = false;
        bool ok = renderBlock(start, frames, &itemBegan);
        start += frames;
        rendered_.store(start);
        if (!ok) break;
        if (itemBegan || start - idleFrame >= idleFrames_) {
            idleFrame = start;
            runIdle();
        }
        if (progress) progress(start, context);
    }
    idleBegan_.store(idleFrame);
    idleDone_.store(idleFrame);
}

// The owed idle call has returned, and this block is near enough to the
// start of the last finished one.
bool Player::audioMayStart(int64_t start) const {
    if (!settings_.audioWaitsForIdle) return true;
    int64_t done = idleDone_.load();
    return done >= idleOwed_.load() && start - done < leadFrames_;
}

bool Player::idleDue() const {
    int64_t began = idleBegan_.load();
    return rendered_.load() - began >= idleFrames_ || idleOwed_.load() > began;
}

void Player::audioLoop() {
    markAudioThread();
    for (;;) {
        int64_t start = rendered_.load();
        if (settings_.totalFrames >= 0 && start >= settings_.totalFrames) break;
        for (;;) {
            uint32_t seen = idleMoved_.value.load();
            if (stopWanted_.load() || audioMayStart(start)) break;
            waitForWakeWord(&idleMoved_, seen, -1);
        }
        if (stopWanted_.load()) break;
        if (settings_.stopNow && settings_.stopNow()) break;
        int32_t frames = blockSize(start);
        bool itemBegan = false;
        bool ok = renderBlock(start, frames, &itemBegan);
        if (itemBegan) idleOwed_.store(start + frames);
        rendered_.store(start + frames);
        bumpWakeWord(&audioMoved_);
        if (!ok) break;
    }
    audioRunning_.store(false);
    bumpWakeWord(&audioMoved_);
}

void Player::startAudioThread() {
    if (audio_.joinable()) return;
    audioRunning_.store(true);
    stopWanted_.store(false);
    audio_ = std::thread(&Player::audioLoop, this);
}

bool Player::serviceIdle(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint32_t seen = audioMoved_.value.load();
        if (!audioRunning_.load() || idleDue()) break;
        auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        int leftMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1;
        waitForWakeWord(&audioMoved_, seen, leftMs);
    }
    bool running = audioRunning_.load();  // read before the frame: the last idle follows the last block
    int64_t began = rendered_.load();
    idleBegan_.store(began);
    runIdle();  // with short blocks the audio thread may go on meanwhile: idle and render overlap as in a real host
    idleDone_.store(began);
    bumpWakeWord(&idleMoved_);
    return running;
}

void Player::stopAudioThread() {
    if (!audio_.joinable()) return;
    stopWanted_.store(true);
    bumpWakeWord(&idleMoved_);
    audio_.join();
}

void Player::finish() {
    stopAudioThread();
    dispatch(effect_, effMainsChanged, 0, 0);
    nameNewQueues();
}

int64_t Player::framesDone() const { return rendered_.load(); }
