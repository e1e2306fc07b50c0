// The render's silence as a listener hears it: runs of at least 10 ms where
// both outputs are zero (a lone zero sample, a waveform crossing zero, is
// not silence), told apart into those inside an item's own media and those
// between items, where no item played.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/render/player.h"
#include "host/plugin/tracked_source.h"

constexpr double kMinSilenceSeconds = 0.010;

struct SilenceRun {
    int64_t start, end;  // output frames, end one past the last
};

constexpr double kDeadAirWarnSeconds = 2.0;

// Passes the blocks on, counts the frames that are silent on both sides and
// notes each run of at least kMinSilenceSeconds (keepRuns false: none are
// kept, for a play that may run for weeks; the long ones still are, below).
class SilenceCounter final : public BlockSink {
public:
    SilenceCounter(BlockSink* next, double sampleRate, bool keepRuns = true);
    bool writeBlock(const float* left, const float* right, int32_t frames) override;
    // After the last block: the run still open ends there.
    void endRun();
    int64_t silentFrames() const { return silent_; }
    const std::vector<SilenceRun>& runs() const { return runs_; }
    // Any thread, while it plays: the first frame of the silence still going
    // on at the last block's end (-1: none), and the frames seen so far.
    int64_t openRunStart() const { return openRun_.load(std::memory_order_acquire); }
    int64_t framesSeen() const { return seen_.load(std::memory_order_acquire); }
    // Any thread: the runs longer than kDeadAirWarnSeconds that have ended,
    // counted from 0; the last kLongRunsKept of them can be had by number.
    static constexpr int64_t kLongRunsKept = 64;
    int64_t longRunsEnded() const { return longEnded_.load(std::memory_order_acquire); }
    SilenceRun longRun(int64_t number) const;

private:
    BlockSink* next_;
    int64_t minFrames_, longFrames_;
    bool keepRuns_;
    // written on the audio thread, read after it has ended
    int64_t silent_ = 0, frame_ = 0, runStart_ = -1;
    std::vector<SilenceRun> runs_;
    std::atomic<int64_t> openRun_{-1}, seen_{0}, longEnded_{0};
    // A ring the audio thread fills without allocating; a slot's two
    // frames are written before longEnded_ counts it.
    std::atomic<int64_t> longStart_[kLongRunsKept] = {}, longEnd_[kLongRunsKept] = {};
};

struct SilenceSplit {
    int64_t insideMedia = 0, betweenItems = 0;  // frames
};

// Which frames of the runs an item was playing (silence in the media itself)
// and which no item covered. Both lists are in frame order.
SilenceSplit splitSilence(const std::vector<SilenceRun>& runs, const std::vector<PlayedItem>& items);

// One stretch of a run inside one item's media, or between items.
struct SilenceStretch {
    int64_t start, end;  // output frames
    int32_t item;        // index in the items, -1 between items
};
// The runs cut where items begin and end, in frame order.
std::vector<SilenceStretch> silenceStretches(const std::vector<SilenceRun>& runs, const std::vector<PlayedItem>& items);

// Watches a play for dead air as it happens: a warning line once a run of
// silence passes kDeadAirWarnSeconds, one per run, whether it is seen still
// going on or only once it has ended (a render far faster than real time).
// Asked on the thread that prints, at its own pace.
class DeadAirWatch {
public:
    explicit DeadAirWatch(double sampleRate) : rate_(sampleRate) {}
    // Cheap: whether take() has lines to give.
    bool due(const SilenceCounter& counter) const;
    // The lines, each saying where the run began, how long it is (so far),
    // and inside which item's media or between which items.
    std::vector<std::string> take(const SilenceCounter& counter, const std::vector<PlayedItem>& items);

private:
    bool openDue(const SilenceCounter& counter, int64_t* start) const;
    double rate_;
    int64_t warned_ = -1;  // the start of the run last warned of
    int64_t endedSeen_ = 0;  // long runs ended that were looked at
};

// Prints the watch's lines, if any are due, on standard error.
void reportDeadAir(DeadAirWatch* watch, const SilenceCounter& counter, const Player& player);

// "inside the media of PATH", "between items, after PATH" or "before any
// item", for a frame of the play.
std::string deadAirPlace(const std::vector<PlayedItem>& items, int64_t frame);
