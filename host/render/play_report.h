// What a render heard, for people: the play log (one line per item: start
// time, file, queue) and a timeline picture (SVG) of which item played when,
// normal and ID items in two colours, with a time axis.
#pragma once
#include <string>
#include <vector>

#include "host/cli/console_text.h"
#include "host/render/silence_count.h"
#include "host/plugin/tracked_source.h"

// mm:ss.mmm; minutes are not folded into hours.
std::string formatClock(double seconds);

// "normal", "ID" or "?".
const char* queueName(int32_t queue);

// UTF-8 text for one field of the log: tabs, line ends and other control
// characters as \t, \n, \xNN, so that one item stays one line.
std::string logField(const std::string& ansi);

// The file name of a path, after its last "\" or "/".
std::string fileNameOf(const std::string& path);

// "00:12.345<TAB>path<TAB>queue<TAB>file name", UTF-8.
std::string playLogLine(const PlayedItem& item, double sampleRate);

// The log's first line, naming its fields.
constexpr char kPlayLogHeader[] = "# start\tpath\tqueue\tname\n";

// A header line starting with '#' and one line per item.
std::string playLogText(const std::vector<PlayedItem>& items, double sampleRate);

// UTF-8 SVG; names are escaped for XML. Silence inside an item's media is
// marked dark over its bar, dead air between items red below the lanes,
// each with a tooltip of where and how long.
std::string timelineSvg(const std::vector<PlayedItem>& items, double sampleRate, double totalSeconds,
                        const std::vector<SilenceStretch>& silence = {});
