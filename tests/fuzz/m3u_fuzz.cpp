// Reads any bytes as a playlist in memory and checks the stored paths
// against a plain model of the line rules: a leading byte-order mark picks
// the text, LF, CR and CR LF end lines, the rest of a line past 4095 units is
// dropped, a NUL cuts a line and one at a line's start ends the reading; no
// path is empty or holds CR or LF, each lands in the queue of the category
// in force on its line, and found entries are stored as full paths.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/instance.h"
#include "playlist/m3u.h"

// Deterministic stand-ins for the file system: even-length paths exist, and
// a relative path's full form is it behind "F:\".
static bool evenLengthExists(void*, const char* path) { return std::strlen(path) % 2 == 0; }
static bool fullUnderF(void*, const char* path, char* out, size_t size) {
    if (std::strlen(path) + 4 > size) return false;
    std::strcpy(out, "F:\\");
    std::strcat(out, path);
    return true;
}

struct Expected {
    std::string entry;  // exact for ANSI text and ASCII lines
    bool exact;
    int queue;
};

static int modelCategory(const std::string& rest) {
    long long v = std::strtoll(rest.c_str(), nullptr, 10);
    return v == 0 || v == 1 ? static_cast<int>(v) : -1;
}

static std::vector<uint32_t> modelUnits(const uint8_t* data, size_t size, PlaylistText* text) {
    size_t mark = 0;
    *text = markedText(data, size, PlaylistText::Ansi, &mark);
    std::vector<uint32_t> units;
    for (size_t i = mark; i < size; ++i) {
        if (*text == PlaylistText::Ansi && data[i] == 0x1A) break;
        if (*text == PlaylistText::Ansi || *text == PlaylistText::Utf8) units.push_back(data[i]);
        else if (i + 1 < size) {
            units.push_back(*text == PlaylistText::Utf16Le ? data[i] | data[i + 1] << 8 : data[i] << 8 | data[i + 1]);
            ++i;
        }
    }
    return units;
}

static std::vector<Expected> model(const uint8_t* data, size_t size) {
    PlaylistText text;
    std::vector<uint32_t> units = modelUnits(data, size, &text);
    std::vector<Expected> out;
    int category = 0;
    size_t at = 0;
    while (at < units.size()) {
        std::vector<uint32_t> line;
        size_t end = at;
        while (end < units.size() && units[end] != '\n' && units[end] != '\r') ++end;
        if (units[at] == 0 && end > at) break;  // a NUL where a line starts
        for (size_t i = at; i < end && units[i] != 0 && line.size() < kPlaylistLineBytes; ++i) line.push_back(units[i]);
        at = end;
        if (at < units.size() && units[at] == '\r') ++at;
        if (at < units.size() && units[at] == '\n' && (at == end || units[at - 1] == '\r')) ++at;
        // Characters beyond ASCII convert to no space, "#" or digit, so the
        // kind of a line shows in its ASCII part.
        bool exact = true;
        std::string piece;
        for (uint32_t u : line) {
            if (text != PlaylistText::Ansi && u >= 0x80) exact = false;
            piece += static_cast<char>(text != PlaylistText::Ansi && u >= 0x80 ? 0x80 : u);
        }
        size_t first = piece.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (piece[first] == '#') {
            std::string tag = piece.substr(first, 17);
            for (char& c : tag)
                if (c >= 'a' && c <= 'z') c -= 32;
            if (tag == "#SEMBROLINAT_CAT=") category = modelCategory(piece.substr(first + 17));
            continue;
        }
        if (category >= 0) out.push_back({piece, exact, category});
    }
    return out;
}

static std::string modelStored(const std::string& entry, const std::string& folder) {
    if (evenLengthExists(nullptr, entry.c_str())) return isFullPath(entry.c_str()) ? entry : "F:\\" + entry;
    if (!isFullPath(entry.c_str()) && evenLengthExists(nullptr, (folder + entry).c_str())) return folder + entry;
    return entry;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PluginInstance* inst = static_cast<PluginInstance*>(std::malloc(sizeof(PluginInstance)));
    initInstance(inst);
    MemoryLines bytes = {reinterpret_cast<const char*>(data), size};
    PlaylistInput input = {nullptr, nullptr, evenLengthExists, nullptr, readMemoryBytes, &bytes, PlaylistText::Ansi,
                           fullUnderF, nullptr};
    const std::string folder = "C:\\lists\\";
    readPlaylistLines(inst, &input, folder.c_str());
    std::vector<Expected> expected = model(data, size);
    int32_t at[2] = {0, 0};
    for (const Expected& e : expected) {
        Item stored = get(&inst->queues[e.queue], at[e.queue]++);
        if (!stored || !stored[0]) std::abort();
        if (std::strchr(stored, '\r') || std::strchr(stored, '\n')) std::abort();
        if (e.exact && modelStored(e.entry, folder) != stored) std::abort();
    }
    if (at[0] != count(&inst->queues[0]) || at[1] != count(&inst->queues[1])) std::abort();
    destroyInstance(inst);
    return 0;
}
