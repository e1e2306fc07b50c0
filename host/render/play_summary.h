// How a play ends, the same for render and gui: the summary line (items
// played, files that could not be opened, silence in runs of 10 ms or more,
// inside the media and between items), and the reason given for exit code 4
// when the whole output was silence.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/render/silence_count.h"
#include "host/plugin/tracked_source.h"

// "summary: ..." on standard output, then a line per file behind silence
// inside the media (mediaSilenceLines), and the host's notes when verbose.
// The counter's last run is ended (SilenceCounter::endRun) before.
void printPlaySummary(const std::vector<PlayedItem>& items, const SilenceCounter& counter, double sampleRate);

// A line per file whose media held silence (stretches of 10 ms or more), in
// the order first heard: "silence inside the media of PATH: 15.000 s in 1
// stretch(es): at 00:15.000 for 15.000 s", the first few places named.
std::vector<std::string> mediaSilenceLines(const std::vector<PlayedItem>& items,
                                           const std::vector<SilenceStretch>& stretches, double sampleRate);

// Empty unless all `frames` of the output were silent; then why, from what
// the project holds ("the whole output is silence: Play is off ...").
std::string wholeSilenceReason(AEffect* effect, int64_t frames, const SilenceCounter& counter, size_t queuedItems,
                               size_t itemsPlayed);
