/*
 * Turns the results of a finished play into the summary line and, when nothing was audible, a
 * reason. It combines the caller's items and silence counter with the host's own counts of refused
 * opens and unplayable files, so both functions belong after the last block.
 */
#include "host/play_summary.h"

#include <cstdio>

#include "host/console_text.h"
#include "host/host_services.h"

namespace {

// Why a play may have made no sound, from what the project holds.
std::string silenceHint(AEffect* effect, size_t itemCount, size_t itemsPlayed) {
    // The order matters: Play being off also leaves nothing played, so the broader causes are
    // tested before the narrower ones.
    if (effect->getParameter(effect, 0) < 0.5f) return "Play is off in the project";
    if (itemCount == 0) return "the project has no items";
    if (unplayableFileCount() > 0 && itemsPlayed == 0) return "no item could be played";
    if (itemsPlayed == 0) return "no item was heard";
    return "the items played are silent";
}

}  // namespace

void printPlaySummary(const std::vector<PlayedItem>& items, const SilenceCounter& counter, double rate) {
    // Stays empty when no open was refused, so the %s in the summary adds nothing.
    char attempts[64] = "";
    if (refusedOpenCount() > 0)
        std::snprintf(attempts, sizeof attempts, " (%lld attempt(s))", (long long)refusedOpenCount());
    // Summed in frames and divided by the rate only when printed: 441 frames at 44,100 Hz show as
    // 0.010 s.
    int64_t silentInRuns = 0;
    for (const SilenceRun& run : counter.runs()) silentInRuns += run.end - run.start;
    SilenceSplit split = splitSilence(counter.runs(), items);
    printTextf(stdout,
               "summary: %d item(s) played, %d file(s) could not be opened%s, %.3f s of silence (%d run(s) of 10 ms or "
               "more: %.3f s inside the media, %.3f s between items)\n",
               (int)items.size(), (int)unplayableFileCount(), attempts, silentInRuns / rate, (int)counter.runs().size(),
               split.insideMedia / rate, split.betweenItems / rate);
    const HostNotes& notes = hostNotes();
    if (hostVerbose())
        printTextf(stdout, "automation notices: %d, last parameter %d = %g\n", (int)notes.automateCalls,
                   (int)notes.lastAutomateIndex, (double)notes.lastAutomateValue);
}

std::string wholeSilenceReason(AEffect* effect, int64_t frames, const SilenceCounter& counter, size_t queuedItems,
                               size_t itemsPlayed) {
    // A single audible frame makes the counts differ and gives no reason. An empty output is ruled
    // out first, since 0 silent frames of 0 would otherwise pass as silence.
    if (frames <= 0 || counter.silentFrames() != frames) return "";
    return "the whole output is silence: " + silenceHint(effect, queuedItems, itemsPlayed);
}
