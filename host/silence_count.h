// The render's silence as a listener hears it: runs of at least 10 ms where
// both outputs are zero (a lone zero sample, a waveform crossing zero, is
// not silence), told apart into those inside an item's own media and those
// between items, where no item played.
#pragma once
#include <cstdint>
#include <vector>

#include "host/player.h"
#include "host/tracked_source.h"

constexpr double kMinSilenceSeconds = 0.010;

struct SilenceRun {
    int64_t start, end;  // output frames, end one past the last
};

// Passes the blocks on, counts the frames that are silent on both sides and
// notes each run of at least kMinSilenceSeconds.
class SilenceCounter final : public BlockSink {
public:
    SilenceCounter(BlockSink* next, double sampleRate);
    bool writeBlock(const float* left, const float* right, int32_t frames) override;
    // After the last block: the run still open ends there.
    void endRun();
    int64_t silentFrames() const { return silent_; }
    const std::vector<SilenceRun>& runs() const { return runs_; }

private:
    BlockSink* next_;
    int64_t minFrames_;
    // written on the audio thread, read after it has ended
    int64_t silent_ = 0, frame_ = 0, runStart_ = -1;
    std::vector<SilenceRun> runs_;
};

struct SilenceSplit {
    int64_t insideMedia = 0, betweenItems = 0;  // frames
};

// Which frames of the runs an item was playing (silence in the media itself)
// and which no item covered. Both lists are in frame order.
SilenceSplit splitSilence(const std::vector<SilenceRun>& runs, const std::vector<PlayedItem>& items);
