/*
 * Gives played files their titles, from the file name or from tags, and adds them to the play log
 * as a last column. itemOfTitle goes the other way, from a title back to the item. Header and
 * lines need the same TitleSource, or their columns will not match.
 */
#include "host/project/item_titles.h"

#include "host/cli/console_text.h"
#include "host/media/media_tags.h"
#include "host/render/play_report.h"

bool parseTitleSource(const std::string& word, TitleSource* source) {
    if (word == "plugin") *source = TitleSource::plugin;
    else if (word == "tags") *source = TitleSource::tags;
    else return false;
    return true;
}

// Cuts at the last dot only: "a.b.mp3" gives "a.b".
std::string pluginTitleOf(const std::string& path) {
    std::string name = fileNameOf(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int itemOfTitle(const std::vector<PlayedItem>& items, const std::string& pluginTitle) {
    // Searched from the end, so among items sharing a title the last one wins.
    for (size_t i = items.size(); i-- > 0;)
        if (pluginTitleOf(items[i].path) == pluginTitle) return int(i);
    return -1;
}

std::string titleOfFile(const std::string& path, const std::string& pluginTitle, TitleSource source) {
    std::string own = ansiToUtf8(pluginTitle);
    if (source == TitleSource::plugin) return own;
    MediaTags tags;
    readMediaTags(path.c_str(), &tags, nullptr);  // a file without readable tags keeps the plug-in's title
    return cleanTagText(titleFromTags(tags, own));
}

std::string playLogHeaderFor(TitleSource source) {
    std::string header = kPlayLogHeader;
    // Goes in before the header's last character, which stays last; the header must not be empty.
    if (source == TitleSource::tags) header.insert(header.size() - 1, "\ttitle");
    return header;
}

std::string playLogLineFor(const PlayedItem& item, double sampleRate, TitleSource source) {
    std::string line = playLogLine(item, sampleRate);
    if (source == TitleSource::tags) line += "\t" + titleOfFile(item.path, pluginTitleOf(item.path), source);
    return line;
}
