// How a play ends, the same for render and gui: the summary line (items
// played, files that could not be opened, silence), and the reason given
// for exit code 4 when the whole output was silence.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/player.h"

// Passes the blocks on and counts the frames that are silent on both sides.
class SilenceCounter final : public BlockSink {
public:
    explicit SilenceCounter(BlockSink* next) : next_(next) {}
    bool writeBlock(const float* left, const float* right, int32_t frames) override;
    int64_t silentFrames() const { return silent_; }

private:
    BlockSink* next_;
    int64_t silent_ = 0;  // written on the audio thread, read after it has ended
};

// "summary: ..." on standard output, and the host's notes when verbose.
void printPlaySummary(size_t itemsPlayed, int64_t silentFrames, double sampleRate);

// Empty unless all `frames` of the output were silent; then why, from what
// the project holds ("the whole output is silence: Play is off ...").
std::string wholeSilenceReason(AEffect* effect, int64_t frames, int64_t silentFrames, size_t queuedItems);
