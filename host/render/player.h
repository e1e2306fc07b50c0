// Plays one plug-in instance as a host does: processReplacing in blocks on
// an audio thread, effIdle on the user-interface thread at a steady cadence
// of audio time, and a play log of which item was heard when.
//
// Idle calls are paced by audio time, not wall time: the plug-in opens the
// next item from idle about three seconds before the playing one ends, and
// retires a finished item only from idle, so a render that runs far faster
// than real time still needs idle every few milliseconds of audio. An idle
// call comes every idleBlocks() blocks (about 10 ms of audio, at least one
// block), and also right after any block in which an item began: the
// plug-in can hand over only to an item prepared at an idle call before the
// block, so that call lets every item longer than a block be followed
// without a gap.
//
// With an audio thread, the audio thread renders as fast as its sink lets
// it, but before a block it waits for the idle call owed after an item
// began, and it starts no block 40 ms of audio or more (and at least one
// block) past the start of the last finished idle call. With blocks over
// 20 ms, a block therefore waits for an idle call begun after the block
// before it: a workstation's idle timer runs during so long a block. The
// threads hand over through counters they sleep on (wake_word.h), never
// through the Wine server.
//
// Usage (UI thread): construct, start(), then either runDeterministic() or
// startAudioThread() + serviceIdle() until it returns false (or
// stopAudioThread()), then finish().
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "abi/vst_abi.h"
#include "host/media/wake_word.h"
#include "host/project/queue_index.h"
#include "host/plugin/tracked_source.h"

// Where the rendered blocks go. Called on the audio thread (or the only
// thread in deterministic mode); may block to pace the render.
class BlockSink {
public:
    virtual ~BlockSink() = default;
    // False stops the player, e.g. after a write error.
    virtual bool writeBlock(const float* left, const float* right, int32_t frames) = 0;
};

struct PlayerSettings {
    double sampleRate = 44100.0;
    int32_t blockFrames = 512;
    int64_t totalFrames = -1;  // -1: until stopAudioThread()
    double idleSeconds = 0.010;  // audio time between idle calls
    bool (*stopNow)() = nullptr;  // asked before every block: true ends the play there
    // False: only the sink paces the audio thread, as a device paces a
    // workstation's, and idle runs at the UI thread's own pace.
    bool audioWaitsForIdle = true;
};

class Player {
public:
    Player(AEffect* effect, BlockSink* sink, const PlayerSettings& settings);
    ~Player();  // stops the audio thread if it still runs

    // Which queue holds each path, from the chunk the plug-in was given, so
    // that naming each item heard costs a look-up; start() otherwise takes
    // it from the plug-in's own chunk. Call again (or reindexQueues) after
    // anything that moves items between the queues, as the editor does.
    void indexQueues(const uint8_t* chunk, size_t size);
    void reindexQueues();

    // Sample rate, block size, processing on, and a first idle call so that
    // the first item is ready for the first block.
    void start();

    // One thread: a block, and after every idleBlocks() blocks, or a block in
    // which an item began, an idle call.
    // Needs a totalFrames; the callback, if any, gets the frames done so far.
    void runDeterministic(void (*progress)(int64_t framesDone, void* context) = nullptr, void* context = nullptr);

    void startAudioThread();
    // Waits at most timeoutMs for an idle call to be due (the audio an idle
    // interval past the start of the last one, or an item begun since), then
    // makes one. False once the audio thread has ended (all frames done, the
    // sink refused, or stopped) and the last idle has run.
    bool serviceIdle(int timeoutMs);
    // Waits for the block in progress, so a sink that blocks must wake up.
    void stopAudioThread();

    // Processing off, and the queues of items heard in the last blocks.
    void finish();

    int64_t framesDone() const;
    int32_t idleBlocks() const { return idleBlocks_; }
    int64_t idleCalls() const { return idleCalls_; }
    // What was heard so far; the first itemsNamed() have their queue filled
    // in (at the idle call after they started).
    std::vector<PlayedItem> playedItems() const { return tracker_.items(); }
    size_t playedCount() const { return tracker_.count(); }
    PlayedItem playedItem(size_t index) const { return tracker_.item(index); }
    size_t itemsNamed() const { return queuesNamed_; }
    // effGetChunk calls made to name queues, the index's included: only a
    // path in both queues (or in neither) needs one after start().
    int64_t chunkReads() const { return chunkReads_; }
    const QueueIndex& queueIndex() const { return index_; }

private:
    int32_t blockSize(int64_t start) const;
    bool renderBlock(int64_t start, int32_t frames, bool* itemBegan);
    void runIdle();
    void nameNewQueues();
    bool audioMayStart(int64_t start) const;
    bool idleDue() const;
    void audioLoop();

    AEffect* effect_;
    BlockSink* sink_;
    PlayerSettings settings_;
    int32_t idleBlocks_;
    int64_t idleFrames_;
    int64_t leadFrames_;  // a block starts less than this past the start of the last finished idle
    std::vector<float> left_, right_, silence_;
    PlayTracker tracker_;
    QueueIndex index_;
    bool indexed_ = false;
    int64_t chunkReads_ = 0;
    size_t queuesNamed_ = 0;
    int64_t idleCalls_ = 0;

    // Between the threads. The audio thread writes rendered_ and idleOwed_
    // and bumps audioMoved_; the UI thread writes the idle frames and bumps
    // idleMoved_.
    std::atomic<int64_t> rendered_{0};    // frames the sink has been given
    std::atomic<int64_t> idleOwed_{-1};   // an idle starting at or after this frame is owed (an item began)
    std::atomic<int64_t> idleBegan_{0};   // rendered_ when the last idle call began
    std::atomic<int64_t> idleDone_{0};    // idleBegan_ of the last idle call that has returned
    std::atomic<bool> audioRunning_{false};
    std::atomic<bool> stopWanted_{false};
    WakeWord audioMoved_, idleMoved_;
    std::thread audio_;
};
