// Where the titles of items come from: by default the title the plug-in
// sends (its file name without the extension, as in the workstation), or on
// request ("--titles tags") "Artist - Title" from the file's tags, with the
// plug-in's title for a file whose tags give none. The tags are read on the
// thread that asks, never the audio thread, once per title.
#pragma once
#include <string>
#include <vector>

#include "host/plugin/tracked_source.h"

enum class TitleSource { plugin, tags };

// The option's word: "plugin" or "tags"; false for any other.
bool parseTitleSource(const std::string& word, TitleSource* source);

// The plug-in's title for a path: the file name cut before its last dot.
std::string pluginTitleOf(const std::string& path);

// The index of the latest item whose file gives the plug-in's title
// `pluginTitle` (ANSI, as the plug-in sends it); -1 when none does.
int itemOfTitle(const std::vector<PlayedItem>& items, const std::string& pluginTitle);

// The title to show or send for a file, UTF-8: the plug-in's title
// converted, or the one its tags give.
std::string titleOfFile(const std::string& path, const std::string& pluginTitle, TitleSource source);

// The play log: a fifth field with each item's title when titles come from tags.
std::string playLogHeaderFor(TitleSource source);
std::string playLogLineFor(const PlayedItem& item, double sampleRate, TitleSource source);
