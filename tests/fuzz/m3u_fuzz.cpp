// Reads any bytes as a playlist in memory and checks the stored paths
// against a plain model of the line rules: no path is empty or ends in CR
// or LF, and each lands in the queue of the category in force on its line.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/instance.h"
#include "playlist/m3u.h"

// Deterministic stand-in for the file system: even-length paths exist.
static bool evenLengthExists(void*, const char* path) { return std::strlen(path) % 2 == 0; }

struct Expected {
    std::string entry;
    int queue;
};

static int modelCategory(const std::string& rest) {
    long long v = std::strtoll(rest.c_str(), nullptr, 10);
    return v == 0 || v == 1 ? static_cast<int>(v) : -1;
}

// The rules over fgets-sized pieces, written plainly.
static std::vector<Expected> model(const uint8_t* data, size_t size) {
    std::vector<Expected> out;
    int category = 0;
    size_t at = 0;
    while (at < size) {
        size_t n = 0;
        while (n < kPlaylistLineBytes && at + n < size && data[at + n] != '\n') ++n;
        if (n < kPlaylistLineBytes && at + n < size) ++n;  // the line feed itself
        std::string piece(reinterpret_cast<const char*>(data + at), n);
        at += n;
        piece = piece.c_str();  // a NUL cuts the line there
        if (piece.empty()) break;
        while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.pop_back();
        size_t first = piece.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (piece[first] == '#') {
            std::string tag = piece.substr(first, 17);
            for (char& c : tag)
                if (c >= 'a' && c <= 'z') c -= 32;
            if (tag == "#SEMBROLINAT_CAT=") category = modelCategory(piece.substr(first + 17));
            continue;
        }
        if (category >= 0) out.push_back({piece, category});
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PluginInstance* inst = static_cast<PluginInstance*>(std::malloc(sizeof(PluginInstance)));
    initInstance(inst);
    MemoryLines lines = {reinterpret_cast<const char*>(data), size};
    PlaylistInput input = {nextMemoryLine, &lines, evenLengthExists, nullptr};
    const char folder[] = "C:\\lists\\";
    readPlaylistLines(inst, &input, folder);
    std::vector<Expected> expected = model(data, size);
    int32_t at[2] = {0, 0};
    for (const Expected& e : expected) {
        Item stored = get(&inst->queues[e.queue], at[e.queue]++);
        if (!stored || !stored[0]) std::abort();
        size_t n = std::strlen(stored);
        if (stored[n - 1] == '\r' || stored[n - 1] == '\n') std::abort();
        bool joined = !evenLengthExists(nullptr, e.entry.c_str()) && evenLengthExists(nullptr, (folder + e.entry).c_str());
        if ((joined ? folder + e.entry : e.entry) != stored) std::abort();
    }
    if (at[0] != count(&inst->queues[0]) || at[1] != count(&inst->queues[1])) std::abort();
    destroyInstance(inst);
    return 0;
}
