#include "host/play_summary.h"

#include <cstdio>

#include "host/host_services.h"
#include "host/tracked_source.h"

namespace {

// Why a play may have made no sound, from what the project holds.
std::string silenceHint(AEffect* effect, size_t itemCount) {
    if (effect->getParameter(effect, 0) < 0.5f) return "Play is off in the project";
    if (itemCount == 0) return "the project has no items";
    if (unplayableFileCount() > 0) return "no item could be played";
    return "the items played are silent";
}

}  // namespace

bool SilenceCounter::writeBlock(const float* left, const float* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        if (left[i] == 0.0f && right[i] == 0.0f) ++silent_;
    return next_->writeBlock(left, right, frames);
}

void printPlaySummary(size_t itemsPlayed, int64_t silentFrames, double sampleRate) {
    char attempts[64] = "";
    if (refusedOpenCount() > 0)
        std::snprintf(attempts, sizeof attempts, " (%lld attempt(s))", (long long)refusedOpenCount());
    std::printf("summary: %d item(s) played, %d file(s) could not be opened%s, %.3f s of silence\n", (int)itemsPlayed,
                (int)unplayableFileCount(), attempts, silentFrames / sampleRate);
    const HostNotes& notes = hostNotes();
    if (hostVerbose())
        std::printf("automation notices: %d, last parameter %d = %g\n", (int)notes.automateCalls,
                    (int)notes.lastAutomateIndex, (double)notes.lastAutomateValue);
}

std::string wholeSilenceReason(AEffect* effect, int64_t frames, int64_t silentFrames, size_t queuedItems) {
    if (frames <= 0 || silentFrames != frames) return "";
    return "the whole output is silence: " + silenceHint(effect, queuedItems);
}
