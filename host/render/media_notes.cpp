/*
 * Short reads found on other threads reach the printing thread through one list guarded by a
 * mutex. noteShort adds to it, and reportShortMedia swaps it out and prints with the lock
 * released. A path stays in the set after its warning has been printed, so later findings of it
 * are dropped. Nothing arrives until listenForShortMedia has registered the callback.
 */
#include "host/render/media_notes.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/media/media_source.h"
#include "host/render/play_report.h"
#include "host/cli/text_out.h"

namespace {

struct ShortFile {
    std::string path;
    double stated, real;
};

struct ShortFiles {
    std::mutex lock;
    std::set<std::string> paths;
    std::vector<ShortFile> pending;
};
ShortFiles shortFiles;

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

// Allocates: never called on a read that may not wait, which decodes nothing.
void noteShort(const char* path, double statedSeconds, double realSeconds) {
    std::lock_guard<std::mutex> hold(shortFiles.lock);
    // insert() reports true only for a path not yet in the set. Paths are compared as exact text,
    // so two spellings of one file would each get a warning.
    if (shortFiles.paths.insert(path).second) shortFiles.pending.push_back({path, statedSeconds, realSeconds});
}

std::string missingText(const ShortFile& f) {
    return secondsText(f.stated - f.real) + " missing: its data ends at " + formatClock(f.real) + " of the " +
           formatClock(f.stated) + " its header states";
}

std::vector<ShortFile> takePending() {
    std::lock_guard<std::mutex> hold(shortFiles.lock);
    std::vector<ShortFile> notes;
    // The swap leaves the shared list empty and holds the lock only briefly, so a thread reporting
    // a file never waits for console or log output.
    notes.swap(shortFiles.pending);
    return notes;
}

}  // namespace

void listenForShortMedia() {
    static std::once_flag once;
    std::call_once(once, [] { watchShortMedia(noteShort); });
}

void reportShortMedia(TextFileOut* log) {
    for (const ShortFile& f : takePending()) {
        printText(stderr, "standin-host: warning: " + shownPath(f.path) + ": " + missingText(f) +
                              "; it plays to its real end\n");
        if (log && log->isOpen()) log->append("# short file\t" + logField(f.path) + "\t" + missingText(f) + "\n");
    }
}
