#include <cstdio>
#include <cstring>

#include "playlist/m3u.h"

#ifdef _WIN32
static const char kMode[] = "wt";   // text mode turns each line feed into CR LF
static const char kLineEnd[] = "\n";
#else
static const char kMode[] = "wb";
static const char kLineEnd[] = "\r\n";  // the same bytes as the Windows build
#endif

static void writeQueue(FILE* f, PlayQueue* q, int number) {
    int32_t n = count(q);
    if (n == 0) return;  // a tag only in front of a queue that has items
    std::fprintf(f, "#SEMBROLINAT_CAT=%d%s", number, kLineEnd);
    Item* e = entries(q);
    for (int32_t i = 0; i < n; ++i) {
        std::fputs(e[i], f);
        std::fputs(kLineEnd, f);
    }
}

bool writePlaylist(PluginInstance* inst, const char* path) {
    if (!path || !path[0]) return false;
    FILE* f = std::fopen(path, kMode);
    if (!f) return false;
    char buffer[1 << 16];  // the runtime's default buffer is small on Windows
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    writeQueue(f, &inst->queues[0], 0);
    writeQueue(f, &inst->queues[1], 1);
    bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0) failed = true;  // a full disk shows up here
    return !failed;
}

bool exportPlaylist(PluginInstance* inst, const char* chosenPath) { return writePlaylist(inst, chosenPath); }
