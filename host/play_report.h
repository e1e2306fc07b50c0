// What a render heard, for people: the play log (one line per item: start
// time, file, queue) and a timeline picture (SVG) of which item played when,
// normal and ID items in two colours, with a time axis.
#pragma once
#include <string>
#include <vector>

#include "host/tracked_source.h"

// mm:ss.mmm; minutes are not folded into hours.
std::string formatClock(double seconds);

// "normal", "ID" or "?".
const char* queueName(int32_t queue);

// "00:12.345<TAB>file<TAB>queue"
std::string playLogLine(const PlayedItem& item, double sampleRate);

// A header line starting with '#' and one line per item.
std::string playLogText(const std::vector<PlayedItem>& items, double sampleRate);

std::string timelineSvg(const std::vector<PlayedItem>& items, double sampleRate, double totalSeconds);

bool writeTextFile(const char* path, const std::string& text, std::string* whyNot);
