/*
 * Finds runs of exact zero on both channels while passing the samples on unchanged to the next
 * sink. The audio thread drives writeBlock() and publishes through atomics; DeadAirWatch polls
 * those from the printing thread and turns long runs into warning lines. splitSilence() and
 * silenceStretches() match kept runs against the played items. endRun() has to follow the last
 * block, or a run still open is missing from runs().
 */
#include "host/render/silence_count.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/render/play_report.h"

SilenceCounter::SilenceCounter(BlockSink* next, double sampleRate, bool keepRuns)
    : next_(next),
      minFrames_(std::max<int64_t>(1, std::llround(kMinSilenceSeconds * sampleRate))),
      longFrames_(std::llround(kDeadAirWarnSeconds * sampleRate)),
      keepRuns_(keepRuns) {}

bool SilenceCounter::writeBlock(const float* left, const float* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i, ++frame_) {
        // Negative zero compares equal and counts as silent; NaN does not.
        if (left[i] == 0.0f && right[i] == 0.0f) {
            ++silent_;
            if (runStart_ < 0) runStart_ = frame_;
        } else {
            endRun();
        }
    }
    openRun_.store(runStart_, std::memory_order_release);
    seen_.store(frame_, std::memory_order_release);
    return next_->writeBlock(left, right, frames);
}

void SilenceCounter::endRun() {
    if (runStart_ < 0) return;
    // frame_ is one past the last silent frame here. At 44100 Hz a run is kept from 441 frames on,
    // but counts as long only above 88200.
    if (keepRuns_ && frame_ - runStart_ >= minFrames_) runs_.push_back({runStart_, frame_});
    if (frame_ - runStart_ > longFrames_) {
        int64_t n = longEnded_.load(std::memory_order_relaxed);
        longStart_[n % kLongRunsKept].store(runStart_, std::memory_order_relaxed);
        longEnd_[n % kLongRunsKept].store(frame_, std::memory_order_relaxed);
        // The release store pairs with the acquire in longRunsEnded(), so a reader that sees the
        // new count also sees the slot's frames. Run number 64 reuses slot 0.
        longEnded_.store(n + 1, std::memory_order_release);
    }
    runStart_ = -1;
}

SilenceRun SilenceCounter::longRun(int64_t number) const {
    size_t slot = size_t(number % kLongRunsKept);
    return {longStart_[slot].load(std::memory_order_relaxed), longEnd_[slot].load(std::memory_order_relaxed)};
}

SilenceSplit splitSilence(const std::vector<SilenceRun>& runs, const std::vector<PlayedItem>& items) {
    SilenceSplit split;
    // Only moves forward: an item that ended before this run cannot touch a later one, while an
    // item reaching past the run stays for the next.
    size_t first = 0;
    for (const SilenceRun& run : runs) {
        while (first < items.size() && items[first].endFrame <= run.start) ++first;
        int64_t covered = 0;
        for (size_t i = first; i < items.size() && items[i].startFrame < run.end; ++i)
            covered += std::max<int64_t>(0, std::min(run.end, items[i].endFrame) - std::max(run.start, items[i].startFrame));
        // Overlapping items would count shared frames twice. For a run from 100 to 200 and items 0
        // to 150 and 180 to 300, covered is 50 + 20 = 70, leaving 30 between items.
        covered = std::min(covered, run.end - run.start);
        split.insideMedia += covered;
        split.betweenItems += run.end - run.start - covered;
    }
    return split;
}

std::vector<SilenceStretch> silenceStretches(const std::vector<SilenceRun>& runs, const std::vector<PlayedItem>& items) {
    std::vector<SilenceStretch> out;
    size_t first = 0;
    for (const SilenceRun& run : runs) {
        while (first < items.size() && items[first].endFrame <= run.start) ++first;
        int64_t at = run.start;
        for (size_t i = first; i < items.size() && items[i].startFrame < run.end && at < run.end; ++i) {
            // Starting no earlier than at gives frames shared by two items to the first of them. A
            // run from 100 to 200 with items 0 to 150 and 180 to 300 is cut at 150 and 180.
            int64_t from = std::max(at, items[i].startFrame), to = std::min(run.end, items[i].endFrame);
            if (to <= from) continue;
            if (from > at) out.push_back({at, from, -1});
            out.push_back({from, to, int32_t(i)});
            at = to;
        }
        if (at < run.end) out.push_back({at, run.end, -1});
    }
    return out;
}

std::string deadAirPlace(const std::vector<PlayedItem>& items, int64_t frame) {
    const PlayedItem* before = nullptr;
    for (const PlayedItem& item : items) {
        if (item.startFrame <= frame && frame < item.endFrame) return "inside the media of " + shownPath(item.path);
        if (item.endFrame <= frame) before = &item;
    }
    return before ? "between items, after " + shownPath(before->path) : std::string("before any item");
}

namespace {

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

// Sets start even when the answer is false; comparing with warned_ keeps a run already named from
// coming due again while it lasts.
bool DeadAirWatch::openDue(const SilenceCounter& counter, int64_t* start) const {
    *start = counter.openRunStart();
    return *start >= 0 && *start != warned_ &&
           counter.framesSeen() - *start > std::llround(kDeadAirWarnSeconds * rate_);
}

bool DeadAirWatch::due(const SilenceCounter& counter) const {
    int64_t start;
    return counter.longRunsEnded() > endedSeen_ || openDue(counter, &start);
}

std::vector<std::string> DeadAirWatch::take(const SilenceCounter& counter, const std::vector<PlayedItem>& items) {
    std::vector<std::string> lines;
    int64_t ended = counter.longRunsEnded();
    // The ring has overwritten the older runs. With endedSeen_ at 0 and 70 ended, 6 are only
    // counted and numbers 6 to 69 are read.
    if (ended - endedSeen_ > SilenceCounter::kLongRunsKept) {
        lines.push_back("warning: " + std::to_string(ended - endedSeen_ - SilenceCounter::kLongRunsKept) +
                        " more run(s) of dead air over " + secondsText(kDeadAirWarnSeconds) + " went by unnamed");
        endedSeen_ = ended - SilenceCounter::kLongRunsKept;
    }
    for (; endedSeen_ < ended; ++endedSeen_) {
        SilenceRun run = counter.longRun(endedSeen_);
        if (run.start == warned_) continue;  // named while it went on
        lines.push_back("warning: dead air at " + formatClock(run.start / rate_) + " of the play for " +
                        secondsText((run.end - run.start) / rate_) + ", " + deadAirPlace(items, run.start));
    }
    int64_t start;
    if (openDue(counter, &start)) {
        warned_ = start;
        lines.push_back("warning: dead air at " + formatClock(start / rate_) + " of the play, over " +
                        secondsText(kDeadAirWarnSeconds) + " so far, " + deadAirPlace(items, start));
    }
    return lines;
}

void reportDeadAir(DeadAirWatch* watch, const SilenceCounter& counter, const Player& player) {
    // playedItems() returns a new vector, so it is asked for only once something is due.
    if (!watch->due(counter)) return;
    for (const std::string& line : watch->take(counter, player.playedItems())) printText(stderr, "standin-host: " + line + "\n");
}
