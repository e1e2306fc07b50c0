// Reads any bytes as a playlist in memory and checks the stored paths
// against a plain model of the line rules: a leading byte-order mark picks
// the text, and without one the text is UTF-8 when all of it up to a Ctrl-Z
// is valid UTF-8 beyond ASCII, where a line keeps its ANSI bytes when they
// name a file; LF, CR and CR LF end lines, the rest of a line past
// 4095 units is dropped, a NUL cuts a line and one at a line's start ends
// the reading; a file URI is the path it names; no path is empty or holds
// CR or LF, each lands in the queue of the category in force on its line,
// found entries are stored as full paths, and a caller that takes the
// entries the code page cannot hold apart gets each entry once either way.
#include <cctype>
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
    std::strcpy(out, isFullPath(path) ? "" : "F:\\");
    std::strcat(out, path);
    return true;
}

struct Expected {
    std::string entry;  // exact for ANSI text and ASCII lines
    bool exact;
    int queue;
    bool ansiFirst;  // text found UTF-8: exact when its ANSI bytes name a file
};

static int modelCategory(const std::string& rest) {
    long long v = std::strtoll(rest.c_str(), nullptr, 10);
    return v == 0 || v == 1 ? static_cast<int>(v) : -1;
}

static bool modelValidUtf8(const std::vector<uint32_t>& b) {
    for (size_t i = 0; i < b.size();) {
        uint32_t c = b[i];
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > b.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((b[i + k] & 0xC0) != 0x80) return false;
        uint32_t second = n > 1 ? b[i + 1] : 0x80;
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second > 0x8F))
            return false;  // overlong, a surrogate, or past U+10FFFF
        i += n;
    }
    return true;
}

static int modelHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c += 32;
    return text;
}

// The path a file URI names: "file:" and "//authority" (local when empty,
// "localhost" or a drive) taken off, "/X:" or "/X|" to "X:", "//" kept for
// a server, escapes of 0x20 and above decoded.
static std::string modelUriPath(const std::string& uri) {
    std::string rest = uri.substr(5), head;
    if (rest.compare(0, 2, "//") == 0) {
        size_t slash = rest.find('/', 2);
        std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? "" : rest.substr(slash);
        bool drive = authority.size() == 2 && std::isalpha(static_cast<unsigned char>(authority[0])) &&
                     (authority[1] == ':' || authority[1] == '|');
        if (drive) head = authority.substr(0, 1) + ":";
        else if (!authority.empty() && lowered(authority) != "localhost") head = "//" + authority;
    }
    if (head.empty() && rest.size() >= 3 && rest[0] == '/' && std::isalpha(static_cast<unsigned char>(rest[1])) &&
        (rest[2] == ':' || rest[2] == '|')) {
        head = rest.substr(1, 1) + ":";
        rest = rest.substr(3);
    } else if (head.empty() && rest.compare(0, 2, "//") == 0) {
        head = "//";
        size_t named = rest.find_first_not_of('/');
        rest = named == std::string::npos ? "" : rest.substr(named);
    }
    std::string out = head;
    for (size_t i = 0; i < rest.size(); ++i) {
        int hi = rest[i] == '%' && i + 2 < rest.size() ? modelHex(rest[i + 1]) : -1;
        int lo = hi >= 0 ? modelHex(rest[i + 2]) : -1;
        if (lo >= 0 && hi * 16 + lo >= 0x20) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += rest[i];
        }
    }
    return out;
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
    bool anyBeyondAscii = false;
    for (uint32_t u : units) anyBeyondAscii |= u >= 0x80;
    bool guessed = text == PlaylistText::Ansi && anyBeyondAscii && modelValidUtf8(units);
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
        bool beyondAscii = false;
        for (uint32_t u : line) beyondAscii |= u >= 0x80;
        // Characters beyond ASCII convert to no space, "#" or digit, so the
        // kind of a line shows in its ASCII part.
        bool exact = !(guessed && beyondAscii);
        std::string piece;
        for (uint32_t u : line) {
            if (text != PlaylistText::Ansi && u >= 0x80) exact = false;
            piece += static_cast<char>(text != PlaylistText::Ansi && u >= 0x80 ? 0x80 : u);
        }
        size_t first = piece.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        bool uri = lowered(piece.substr(first, 6)) == "file:/";
        bool ansiFirst = guessed && beyondAscii && !uri;
        if (uri) {
            piece = modelUriPath(piece.substr(first));
            for (char c : piece) exact &= static_cast<unsigned char>(c) < 0x80;  // decoded as UTF-8, or not
            if (piece.empty()) continue;
            first = 0;
        }
        if (piece[first] == '#') {
            std::string tag = piece.substr(first, 17);
            for (char& c : tag)
                if (c >= 'a' && c <= 'z') c -= 32;
            if (tag == "#SEMBROLINAT_CAT=") category = modelCategory(piece.substr(first + 17));
            continue;
        }
        if (category >= 0) out.push_back({piece, exact, category, ansiFirst});
    }
    return out;
}

static std::string modelStored(const std::string& entry, const std::string& folder) {
    if (evenLengthExists(nullptr, entry.c_str())) return isFullPath(entry.c_str()) ? entry : "F:\\" + entry;
    if (!isFullPath(entry.c_str()) && evenLengthExists(nullptr, (folder + entry).c_str())) return folder + entry;
    return entry;
}

static void countEntry(void* taken, int32_t, const char*, bool) { ++*static_cast<size_t*>(taken); }
static void countUnnamed(void* taken, int32_t, const char* utf8) {
    if (!utf8[0]) std::abort();
    ++*static_cast<size_t*>(taken);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PluginInstance* inst = static_cast<PluginInstance*>(std::malloc(sizeof(PluginInstance)));
    initInstance(inst);
    MemoryLines bytes = {reinterpret_cast<const char*>(data), size};
    PlaylistInput input = {nullptr, nullptr, evenLengthExists, nullptr, readMemoryBytes, &bytes, PlaylistText::Ansi,
                           fullUnderF, nullptr};
    input.rewindBytes = rewindMemoryBytes;
    const std::string folder = "C:\\lists\\";
    readPlaylistLines(inst, &input, folder.c_str());
    std::vector<Expected> expected = model(data, size);
    int32_t at[2] = {0, 0};
    for (const Expected& e : expected) {
        Item stored = get(&inst->queues[e.queue], at[e.queue]++);
        if (!stored || !stored[0]) std::abort();
        if (std::strchr(stored, '\r') || std::strchr(stored, '\n')) std::abort();
        if (e.exact && modelStored(e.entry, folder) != stored) std::abort();
        bool found = evenLengthExists(nullptr, e.entry.c_str()) ||
                     (!isFullPath(e.entry.c_str()) && evenLengthExists(nullptr, (folder + e.entry).c_str()));
        if (e.ansiFirst && found && modelStored(e.entry, folder) != stored) std::abort();
    }
    if (at[0] != count(&inst->queues[0]) || at[1] != count(&inst->queues[1])) std::abort();
    destroyInstance(inst);

    bytes = {reinterpret_cast<const char*>(data), size};
    size_t taken = 0;
    input.take = countEntry;
    input.takeCtx = &taken;
    input.unnamed = countUnnamed;
    input.unnamedCtx = &taken;
    readPlaylistEntries(&input, folder.c_str());
    if (taken != expected.size()) std::abort();
    return 0;
}
