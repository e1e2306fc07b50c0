// M3U playlists with the category tag line "#SEMBROLINAT_CAT=n" that sends
// the entries after it to the normal (0) or the ID (1) queue.
#pragma once
#include <cstdint>

#include "engine/instance.h"

// Appends the playlist's entries to the queues. False only when the file
// cannot be opened; then nothing is added.
bool readPlaylist(PluginInstance* inst, const char* path);

// Creates or truncates the file and writes both queues, CR LF line ends.
// False when it cannot be opened or a write fails.
bool writePlaylist(PluginInstance* inst, const char* path);

// The export command once the user has chosen a path: false means the
// editor shows kExportErrorText with kExportErrorCaption and an OK button.
bool exportPlaylist(PluginInstance* inst, const char* chosenPath);
constexpr const char* kExportErrorText = "Error saving playlist";
constexpr const char* kExportErrorCaption = "Error";

// --- The reader without files, for tests and fuzzing ---

// Longest piece of a line taken at once; longer lines become several entries.
constexpr int32_t kPlaylistLineBytes = 4095;

// fgets-like: fills at most size - 1 bytes up to and including a line feed,
// plus a NUL; false at the end of the input.
using NextLineFn = bool (*)(void* ctx, char* line, int32_t size);
using PathExistsFn = bool (*)(void* ctx, const char* path);

struct PlaylistInput {
    NextLineFn nextLine;
    void* lineCtx;
    PathExistsFn exists;  // "can be opened for reading"
    void* existsCtx;
};

// Steps 3-7 of reading: classifies every line and appends the entries, each
// stored as written when it exists so, else joined to `folder` when that
// exists, else as written.
void readPlaylistLines(PluginInstance* inst, const PlaylistInput* input, const char* folder);

// Lines from bytes in memory, cut exactly as fgets cuts a file read in binary.
struct MemoryLines {
    const char* at;
    size_t left;
};
bool nextMemoryLine(void* memoryLines, char* line, int32_t size);

// The playlist's folder: the path up to and including its last "\" or "/",
// empty without one. Writes at most size bytes, NUL included.
void playlistFolder(const char* path, char* folder, size_t size);
