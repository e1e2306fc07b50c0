/*
 * Counts silent frames as blocks pass through, gathers the long runs, and afterwards measures how
 * much of each run the played items cover. The position and the open run are kept between blocks,
 * so a run may cross a block border.
 */
#include "host/silence_count.h"

#include <algorithm>
#include <cmath>

SilenceCounter::SilenceCounter(BlockSink* next, double sampleRate)
    : next_(next), minFrames_(std::max<int64_t>(1, std::llround(kMinSilenceSeconds * sampleRate))) {}

bool SilenceCounter::writeBlock(const float* left, const float* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i, ++frame_) {
        if (left[i] == 0.0f && right[i] == 0.0f) {
            ++silent_;
            if (runStart_ < 0) runStart_ = frame_;
        } else {
            endRun();
        }
    }
    return next_->writeBlock(left, right, frames);
}

void SilenceCounter::endRun() {
    // frame_ is the first frame that is not silent, hence one past the run's last.
    if (runStart_ >= 0 && frame_ - runStart_ >= minFrames_) runs_.push_back({runStart_, frame_});
    runStart_ = -1;
}

SilenceSplit splitSilence(const std::vector<SilenceRun>& runs, const std::vector<PlayedItem>& items) {
    SilenceSplit split;
    // Runs come in order, so items that ended before one run are not needed for later ones.
    size_t first = 0;
    for (const SilenceRun& run : runs) {
        while (first < items.size() && items[first].endFrame <= run.start) ++first;
        int64_t covered = 0;
        for (size_t i = first; i < items.size() && items[i].startFrame < run.end; ++i)
            covered += std::max<int64_t>(0, std::min(run.end, items[i].endFrame) - std::max(run.start, items[i].startFrame));
        // Overlapping items count twice: items 0 to 180 and 120 to 300 give 160 for a run from 100
        // to 200, cut to 100.
        covered = std::min(covered, run.end - run.start);
        split.insideMedia += covered;
        split.betweenItems += run.end - run.start - covered;
    }
    return split;
}
