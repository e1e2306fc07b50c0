// A small demo media set of the stand-in host's own making: six music-like
// normal items of 20 to 70 seconds and three station IDs of 3 to 5 seconds,
// synthesised chords, arpeggios and jingles in several rates and formats
// (so that the resampler is exercised), about 37 MB in all. The same
// files come out on every run.
#pragma once
#include <string>
#include <vector>

// Writes the set into folder (created if missing) and appends the full
// paths of the normal and ID items. False, with a reason, when a file cannot
// be written.
bool writeDemoMedia(const char* folder, std::vector<std::string>* normal, std::vector<std::string>* ids,
                    std::string* whyNot);
