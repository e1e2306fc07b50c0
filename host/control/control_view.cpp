/*
 * Turns a ControlView into the JSON a page asks for, and fills in the fields that derive from its
 * queues. An item is a number in `items`, a row a place in the shown list; the two are equal until
 * the filter has words, and then `rows` maps between them. filterViewRows and findPlayingItem
 * write into the view, so they must run after the items are set and before the view is handed to
 * its readers; the other functions only read it. Paths and the filter go through the caller's
 * ToUtf8 on their way out, the stream's url as it stands.
 */
#include "host/control/control_view.h"

#include <algorithm>
#include <cmath>

#include "host/control/control_json.h"
#include "playlist/filter_words.h"

std::string viewItemPath(const ControlView& view, int32_t item) {
    if (item < 0 || size_t(item) >= view.items.size()) return "";
    const ViewItem& at = view.items[size_t(item)];
    // The span is used as given: whoever fills `items` must keep offset + length within `chunk`.
    return std::string(reinterpret_cast<const char*>(view.chunk.data()) + at.offset, at.length);
}

int32_t viewQueueOf(const ControlView& view, int32_t item) { return item < view.normalCount ? 0 : 1; }

int32_t viewRowCount(const ControlView& view) {
    return view.filtered ? int32_t(view.rows.size()) : int32_t(view.items.size());
}

int32_t viewItemOfRow(const ControlView& view, int32_t row) {
    if (row < 0 || row >= viewRowCount(view)) return -1;
    return view.filtered ? view.rows[size_t(row)] : row;
}

int32_t viewRowOfItem(const ControlView& view, int32_t item) {
    if (item < 0 || size_t(item) >= view.items.size()) return -1;
    if (!view.filtered) return item;
    // The binary search holds only while `rows` ascends. With rows {2, 5, 9}, item 5 gives row 1,
    // while item 6 lands on 9 and gives -1.
    auto at = std::lower_bound(view.rows.begin(), view.rows.end(), item);
    return at != view.rows.end() && *at == item ? int32_t(at - view.rows.begin()) : -1;
}

// A filter without words leaves `filtered` false, which shows every item; words that match nothing
// leave it true with `rows` empty, which shows none. Walking the items in order is what keeps
// `rows` ascending for viewRowOfItem.
void filterViewRows(ControlView* view) {
    FilterWords words = {};
    splitWords(&words, view->filter.c_str());
    view->filtered = words.wordCount >= 1;
    view->rows.clear();
    if (view->filtered) {
        for (int32_t i = 0; i < int32_t(view->items.size()); ++i)
            if (matchesAllWords(viewItemPath(*view, i).c_str(), &words)) view->rows.push_back(i);
    }
    clearWords(&words);
}

void findPlayingItem(ControlView* view, int32_t currentQueue) {
    view->playingItem = -1;
    if (!view->playing.known || (currentQueue != 0 && currentQueue != 1)) return;
    // With normalCount 10 and 14 items, queue 1 spans items 10 to 13, of which only 10 and 11 are
    // tried. If both hold the playing path, the later one wins.
    int32_t first = currentQueue == 0 ? 0 : view->normalCount;
    int32_t end = currentQueue == 0 ? view->normalCount : int32_t(view->items.size());
    // A retired item may still stand before it until the next idle call.
    for (int32_t i = first; i < end && i < first + 2; ++i)
        if (viewItemPath(*view, i) == view->playing.path) view->playingItem = i;
}

std::string itemFileName(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

// Parameters as a person reads them: a float's last bits left out.
double readable(double value) { return std::round(value * 1e4) / 1e4; }

// The key is written without escaping, so it must hold no quote, backslash or control character.
void appendKey(std::string* out, const char* key) {
    out->push_back('"');
    out->append(key);
    out->append("\":");
}

void appendTrack(std::string* out, const ViewTrack& track, bool timed, ToUtf8 toUtf8) {
    if (!track.known) {
        out->append("null");
        return;
    }
    out->append("{\"name\":");
    appendJsonString(out, toUtf8(itemFileName(track.path)));
    out->append(",\"path\":");
    appendJsonString(out, toUtf8(track.path));
    out->append(track.queue == 1 ? ",\"queue\":\"ID\"" : ",\"queue\":\"normal\"");
    if (timed) {
        out->append(",\"elapsed\":");
        // Held within the track, so a page never shows more time played than there is: 200.3 of
        // 200 seconds goes out as 200.
        appendJsonNumber(out, std::min(std::max(track.elapsed, 0.0), track.length));
        out->append(",\"length\":");
        appendJsonNumber(out, track.length);
    } else {
        out->append(track.prepared ? ",\"prepared\":true" : ",\"prepared\":false");
    }
    out->push_back('}');
}

void appendIdClock(std::string* out, const ControlView& view) {
    double interval = readable(usableParam(kParamIdInterval, view.params[kParamIdInterval]));
    out->append("{\"intervalMinutes\":");
    appendJsonNumber(out, interval);
    out->append(",\"sinceLastSeconds\":");
    if (view.sinceIdSeconds < 0) out->append("null");
    else appendJsonNumber(out, view.sinceIdSeconds);
    out->append(",\"dueInSeconds\":");
    // An interval of 15 minutes with 600 seconds gone leaves 900 - 600 = 300; an overdue ID stays
    // at 0. With none heard yet it is due at once, though the time since the last goes out as
    // null.
    double due = view.sinceIdSeconds < 0 ? 0 : std::max(0.0, interval * 60 - view.sinceIdSeconds);
    appendJsonNumber(out, due);
    out->push_back('}');
}

void appendStream(std::string* out, const ViewStream& stream, ToUtf8 toUtf8) {
    if (!stream.streaming) {
        out->append("null");
        return;
    }
    out->append(stream.away ? "{\"state\":\"reconnecting\"" : "{\"state\":\"on air\"");
    out->append(",\"url\":");
    appendJsonString(out, stream.url);
    out->append(",\"lateBlocks\":" + std::to_string(stream.lateBlocks));
    out->append(",\"droppedBlocks\":" + std::to_string(stream.droppedBlocks));
    out->append(",\"outages\":" + std::to_string(stream.outages) + "}");
}

void appendParams(std::string* out, const ControlView& view) {
    out->push_back('{');
    for (int32_t i = 0; i < kParamCount; ++i) {
        if (i > 0) out->push_back(',');
        char name[kParamTextBytes];
        copyParamName(i, name);
        appendKey(out, name);
        double plain = denormalizeParam(i, view.params[i]);
        // Toggles go out as JSON booleans, so the page need not know which numbers mean on.
        if (isToggle(paramSpecs[i])) out->append(plain > 0.5 ? "true" : "false");
        else appendJsonNumber(out, readable(plain));
    }
    out->push_back('}');
}

}  // namespace

std::string viewStateJson(const ControlView& view, ToUtf8 toUtf8) {
    std::string out = "{\"version\":" + std::to_string(view.version);
    out += ",\"playing\":";
    appendTrack(&out, view.playing, true, toUtf8);
    out += ",\"next\":";
    appendTrack(&out, view.next, false, toUtf8);
    out += ",\"idClock\":";
    appendIdClock(&out, view);
    out += ",\"stream\":";
    appendStream(&out, view.stream, toUtf8);
    out += ",\"params\":";
    appendParams(&out, view);
    out += ",\"filter\":";
    appendJsonString(&out, toUtf8(view.filter));
    out += ",\"rows\":" + std::to_string(viewRowCount(view));
    out += ",\"normalCount\":" + std::to_string(view.normalCount);
    // Widened to a signed type before subtracting, since size_t arithmetic would wrap instead of
    // going below zero.
    out += ",\"idCount\":" + std::to_string(int64_t(view.items.size()) - view.normalCount);
    // This is -1 both when no playing item was found and when the filter hides it.
    out += ",\"playingRow\":" + std::to_string(viewRowOfItem(view, view.playingItem));
    out += view.canAdd ? ",\"canAdd\":true" : ",\"canAdd\":false";
    out += view.tokenNeeded ? ",\"tokenNeeded\":true}" : ",\"tokenNeeded\":false}";
    return out;
}

std::string viewRowsJson(const ControlView& view, int32_t from, int32_t count, ToUtf8 toUtf8) {
    int32_t total = viewRowCount(view);
    from = std::min(std::max(from, 0), total);
    // The count is cut to what is left before it is added, so a huge one cannot overflow: with 10
    // rows, from 8 and count 5, the end is 10. A start past the last row gives an empty list.
    int32_t end = from + std::min(std::max(count, 0), total - from);
    std::string out = "{\"version\":" + std::to_string(view.version) + ",\"rows\":" + std::to_string(total) +
                      ",\"from\":" + std::to_string(from) + ",\"items\":[";
    for (int32_t row = from; row < end; ++row) {
        int32_t item = viewItemOfRow(view, row);
        std::string path = toUtf8(viewItemPath(view, item));
        if (row > from) out.push_back(',');
        out += "{\"row\":" + std::to_string(row) + ",\"item\":" + std::to_string(item) + ",\"name\":";
        appendJsonString(&out, itemFileName(path));
        out += ",\"path\":";
        appendJsonString(&out, path);
        out += viewQueueOf(view, item) == 1 ? ",\"type\":\"ID\"" : ",\"type\":\"\"";
        out += item == view.playingItem ? ",\"playing\":true}" : ",\"playing\":false}";
    }
    out += "]}";
    return out;
}
