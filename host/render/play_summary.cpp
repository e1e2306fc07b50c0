/*
 * Builds the closing text of a play from the items heard, the silence counter and the host's
 * counts of failed opens. printPlaySummary splits the counter's runs between media and gaps for
 * the summary line, then cuts the same runs into stretches, which mediaSilenceLines groups by
 * file. wholeSilenceReason works apart from that, comparing the silent frames with the length of
 * the output. The counter's last run must be ended first, as the figures come from its list of
 * runs.
 */
#include "host/render/play_summary.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/plugin/host_services.h"
#include "host/render/play_report.h"

namespace {

// Why a play may have made no sound, from what the project holds.
std::string silenceHint(AEffect* effect, size_t itemCount, size_t itemsPlayed) {
    // The first reason that holds is given, so the order matters: with Play off or an empty
    // project no item is heard either, and the later answers would hide the cause.
    if (effect->getParameter(effect, 0) < 0.5f) return "Play is off in the project";
    if (itemCount == 0) return "the project has no items";
    if (unplayableFileCount() > 0 && itemsPlayed == 0) return "no item could be played";
    if (itemsPlayed == 0) return "no item was heard";
    return "the items played are silent";
}

constexpr size_t kPlacesNamed = 4;  // per file; the rest are counted

struct FileSilence {
    std::string path;
    int64_t frames = 0;
    std::vector<const SilenceStretch*> stretches;
};

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

std::vector<std::string> mediaSilenceLines(const std::vector<PlayedItem>& items,
                                           const std::vector<SilenceStretch>& stretches, double rate) {
    std::vector<FileSilence> files;
    std::map<std::string, size_t> byPath;
    const int64_t least = std::llround(kMinSilenceSeconds * rate);
    for (const SilenceStretch& s : stretches) {
        // Dead air has a negative item and must be skipped before items is indexed; stretches that
        // are too short go the same way.
        if (s.item < 0 || s.end - s.start < least) continue;
        const std::string& path = items[size_t(s.item)].path;
        // emplace leaves an existing entry alone, so found.first leads to the file's index either
        // way. The vector keeps the order first heard, which the map, sorted by path, would lose:
        // paths b, a, b give b with two stretches, then a with one.
        auto found = byPath.emplace(path, files.size());
        if (found.second) files.push_back({path, 0, {}});
        FileSilence& f = files[found.first->second];
        f.frames += s.end - s.start;
        // Points into the caller's vector, which outlives these local records.
        f.stretches.push_back(&s);
    }
    std::vector<std::string> lines;
    for (const FileSilence& f : files) {
        std::string line = "silence inside the media of " + shownPath(f.path) + ": " + secondsText(f.frames / rate) +
                           " in " + std::to_string(f.stretches.size()) + " stretch(es):";
        for (size_t i = 0; i < f.stretches.size() && i < kPlacesNamed; ++i)
            line += std::string(i ? "," : "") + " at " + formatClock(f.stretches[i]->start / rate) + " for " +
                    secondsText((f.stretches[i]->end - f.stretches[i]->start) / rate);
        // With six stretches four are named and the line ends in ", and 2 more"; the total before
        // them still covers all six.
        if (f.stretches.size() > kPlacesNamed)
            line += ", and " + std::to_string(f.stretches.size() - kPlacesNamed) + " more";
        lines.push_back(line);
    }
    return lines;
}

void printPlaySummary(const std::vector<PlayedItem>& items, const SilenceCounter& counter, double rate) {
    char attempts[64] = "";
    // Without a refused open the text stays empty, and the summary shows no brackets.
    if (refusedOpenCount() > 0)
        std::snprintf(attempts, sizeof attempts, " (%lld attempt(s))", (long long)refusedOpenCount());
    int64_t silentInRuns = 0;
    for (const SilenceRun& run : counter.runs()) silentInRuns += run.end - run.start;
    SilenceSplit split = splitSilence(counter.runs(), items);
    printTextf(stdout,
               "summary: %d item(s) played, %d file(s) could not be opened%s, %.3f s of silence (%d run(s) of 10 ms or "
               "more: %.3f s inside the media, %.3f s between items)\n",
               (int)items.size(), (int)unplayableFileCount(), attempts, silentInRuns / rate, (int)counter.runs().size(),
               split.insideMedia / rate, split.betweenItems / rate);
    // The stretches are a temporary that is gone before the loop body runs. The lines are strings
    // of their own and hold no pointer into it.
    for (const std::string& line : mediaSilenceLines(items, silenceStretches(counter.runs(), items), rate))
        printText(stdout, line + "\n");
    const HostNotes& notes = hostNotes();
    if (hostVerbose())
        printTextf(stdout, "automation notices: %d, last parameter %d = %g\n", (int)notes.automateCalls,
                   (int)notes.lastAutomateIndex, (double)notes.lastAutomateValue);
}

std::string wholeSilenceReason(AEffect* effect, int64_t frames, const SilenceCounter& counter, size_t queuedItems,
                               size_t itemsPlayed) {
    // One frame that is not silent is enough for an empty answer, and so is an output of no
    // frames. The plug-in is asked for its parameter only after this test.
    if (frames <= 0 || counter.silentFrames() != frames) return "";
    return "the whole output is silence: " + silenceHint(effect, queuedItems, itemsPlayed);
}
