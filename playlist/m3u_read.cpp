#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "playlist/m3u.h"

static const char kCategoryTag[] = "#SEMBROLINAT_CAT=";
static constexpr int kCategoryTagLength = 17;

static bool startsWithFolded(const char* text, const char* prefix, int length) {
    for (int i = 0; i < length; ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (a >= 'a' && a <= 'z') a -= 32;
        if (a != b) return false;  // also stops at the text's NUL
    }
    return true;
}

// atoi's reading (white space, sign, digits) without its overflow; values
// past the int32 range saturate, which keeps them out of 0 and 1.
static int32_t parseDecimal(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

static void stripLineEnd(char* line) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = 0;
}

static void appendEntry(PluginInstance* inst, int32_t category, const char* entry, const PlaylistInput* in,
                        const char* folder) {
    Item item = nullptr;
    if (!in->exists(in->existsCtx, entry) && folder[0]) {
        size_t folderLength = std::strlen(folder);
        size_t entryLength = std::strlen(entry);
        char* joined = static_cast<char*>(std::malloc(folderLength + entryLength + 1));
        if (joined) {
            std::memcpy(joined, folder, folderLength);
            std::memcpy(joined + folderLength, entry, entryLength + 1);
            if (in->exists(in->existsCtx, joined)) item = joined;
            else std::free(joined);
        }
    }
    if (!item) item = newItem(entry);
    if (item && !append(&inst->queues[category], item)) std::free(item);
}

void readPlaylistLines(PluginInstance* inst, const PlaylistInput* input, const char* folder) {
    char line[kPlaylistLineBytes + 1];
    int32_t category = 0;
    while (input->nextLine(input->lineCtx, line, sizeof line) && line[0]) {
        stripLineEnd(line);
        const char* p = line;
        while (*p == ' ') ++p;
        if (!*p) continue;
        if (*p == '#') {
            if (startsWithFolded(p, kCategoryTag, kCategoryTagLength)) category = parseDecimal(p + kCategoryTagLength);
            continue;
        }
        if (category == 0 || category == 1) appendEntry(inst, category, line, input, folder);
    }
}

bool nextMemoryLine(void* memoryLines, char* line, int32_t size) {
    MemoryLines* m = static_cast<MemoryLines*>(memoryLines);
    if (m->left == 0 || size < 2) return false;
    size_t limit = static_cast<size_t>(size - 1) < m->left ? static_cast<size_t>(size - 1) : m->left;
    const void* lf = std::memchr(m->at, '\n', limit);
    size_t n = lf ? static_cast<size_t>(static_cast<const char*>(lf) - m->at) + 1 : limit;
    std::memcpy(line, m->at, n);
    line[n] = 0;
    m->at += n;
    m->left -= n;
    return true;
}

void playlistFolder(const char* path, char* folder, size_t size) {
    const char* cut = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p + 1;
    size_t n = static_cast<size_t>(cut - path);
    if (size == 0) return;
    if (n >= size) n = 0;  // a folder that does not fit is no folder
    std::memcpy(folder, path, n);
    folder[n] = 0;
}

static bool nextFileLine(void* file, char* line, int32_t size) {
    return std::fgets(line, size, static_cast<FILE*>(file)) != nullptr;
}

static bool fileOpensForReading(void*, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool readPlaylist(PluginInstance* inst, const char* path) {
    if (!path) return false;
#ifdef _WIN32
    FILE* f = std::fopen(path, "rt");
#else
    FILE* f = std::fopen(path, "rb");  // line ends are stripped either way
#endif
    if (!f) return false;
    size_t length = std::strlen(path);
    char* folder = static_cast<char*>(std::malloc(length + 1));
    if (!folder) {
        std::fclose(f);
        return false;
    }
    playlistFolder(path, folder, length + 1);
    PlaylistInput input = {nextFileLine, f, fileOpensForReading, nullptr};
    readPlaylistLines(inst, &input, folder);
    std::free(folder);
    std::fclose(f);
    return true;
}
