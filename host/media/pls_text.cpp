/*
 * Turns the bytes of a PLS playlist into M3U text, one path a line, and tests file names by their
 * endings. The bytes are first brought to one string according to their byte-order mark; that
 * string is cut into lines, from which the numbered entries are gathered, sorted and freed of
 * repeats before they are written out. Letter case is folded for ASCII only, so the other bytes of
 * a path or key pass through unchanged.
 */
#include "host/media/pls_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return text;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only the path is folded, so the ending must be given in lower case.
bool endsWithFolded(const std::string& path, const char* ending) {
    size_t n = std::strlen(ending);
    return path.size() > n && lowered(path.substr(path.size() - n)) == ending;
}

// Lead byte first, then six bits a byte: 0x20AC becomes E2 82 AC. Surrogates must be replaced
// before the call, as they are not checked here.
void appendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        *out += char(cp);
    } else if (cp < 0x800) {
        *out += char(0xC0 | cp >> 6);
        *out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += char(0xE0 | cp >> 12);
        *out += char(0x80 | (cp >> 6 & 0x3F));
        *out += char(0x80 | (cp & 0x3F));
    } else {
        *out += char(0xF0 | cp >> 18);
        *out += char(0x80 | (cp >> 12 & 0x3F));
        *out += char(0x80 | (cp >> 6 & 0x3F));
        *out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-16 after its mark as UTF-8; unpaired surrogates as U+FFFD, an odd
// last byte dropped.
std::string utf16ToUtf8(const uint8_t* bytes, size_t size, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? uint32_t(bytes[i] << 8 | bytes[i + 1]) : uint32_t(bytes[i] | bytes[i + 1] << 8);
    };
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint32_t u = unit(i);
        // The bound on i + 3 keeps the second unit inside the buffer. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A high surrogate without its partner yields one U+FFFD,
        // and the unit after it is read on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < size && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            appendUtf8(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00), &out);
            i += 2;
        } else {
            appendUtf8(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u, &out);
        }
    }
    return out;
}

// "fileN" (any case, N digits) gives N; N saturates.
bool fileNumber(const std::string& key, uint64_t* n) {
    if (key.size() < 5 || lowered(key.substr(0, 4)) != "file") return false;
    *n = 0;
    for (size_t i = 4; i < key.size(); ++i) {
        // The limit leaves room for any last digit, so the product cannot wrap. Numbers that
        // saturate compare equal and later count as repeats of each other.
        if (key[i] < '0' || key[i] > '9') return false;
        *n = *n > (UINT64_MAX - 9) / 10 ? UINT64_MAX : *n * 10 + uint64_t(key[i] - '0');
    }
    return true;
}

struct PlsEntry {
    uint64_t number;
    std::string path;
};

std::vector<PlsEntry> fileEntries(const std::string& text) {
    std::vector<PlsEntry> entries;
    bool inPlaylist = true;  // lines before any section count
    for (size_t at = 0; at < text.size();) {
        // A CR LF pair yields an empty line between its two characters, which is passed over for
        // want of "=".
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            inPlaylist = lowered(trimmed(line.substr(1, line.size() - 2))) == "playlist";
            continue;
        }
        // The first "=" splits the line, so a path may hold more of them.
        size_t eq = line.find('=');
        if (!inPlaylist || eq == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        uint64_t number = 0;
        if (fileNumber(key, &number) && !value.empty()) entries.push_back({number, value});
    }
    // The sort must be stable, since unique keeps the first of equal neighbours: File2=b, File1=a,
    // File2=c gives a, b.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PlsEntry& a, const PlsEntry& b) { return a.number < b.number; });
    auto repeated = [](const PlsEntry& a, const PlsEntry& b) { return a.number == b.number; };
    entries.erase(std::unique(entries.begin(), entries.end(), repeated), entries.end());
    return entries;
}

}  // namespace

std::string plsEntriesAsM3u(const uint8_t* bytes, size_t size) {
    std::string text, out;
    if (size >= 3 && std::memcmp(bytes, kUtf8Mark, 3) == 0) {
        text.assign(reinterpret_cast<const char*>(bytes) + 3, size - 3);
        out = kUtf8Mark;
    } else if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        text = utf16ToUtf8(bytes + 2, size - 2, bytes[0] == 0xFE);
        out = kUtf8Mark;
    } else {
        text.assign(reinterpret_cast<const char*>(bytes), size);
    }
    // Empty values were dropped while gathering, so each path has a first character to test.
    for (const PlsEntry& entry : fileEntries(text)) {
        // A leading "#" would make the line a comment of the M3U text.
        out += (entry.path[0] == '#' ? "./" : "") + entry.path + "\n";
    }
    return out;
}

bool isPlsName(const std::string& path) { return endsWithFolded(path, ".pls"); }

std::string unreadPlaylistEnding(const std::string& path) {
    static const char* const kEndings[] = {".xspf", ".asx", ".wax", ".wvx", ".wpl", ".zpl",
                                           ".cue",  ".b4s", ".kpl", ".fpl", ".smil", ".ram"};
    for (const char* ending : kEndings)
        if (endsWithFolded(path, ending)) return ending;
    return "";
}
