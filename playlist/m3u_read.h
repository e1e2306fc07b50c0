// M3U playlists with the category tag line "#SEMBROLINAT_CAT=n" that sends
// the entries after it to the normal (0) or the ID (1) queue.
#pragma once
#include <cstddef>
#include <cstdint>

// Names ending in ".m3u" or ".m3u8", any letter case, longer than the ending.
bool isPlaylistName(const char* path);

// --- The reader without files, for tests and fuzzing ---

// Longest line kept, in bytes (UTF-16: code units); the rest of a longer
// line is discarded.
constexpr int32_t kPlaylistLineBytes = 4095;

// fgets-like: fills at most size - 1 bytes up to and including a line feed,
// plus a NUL; false at the end of the input. ANSI text only.
using NextLineFn = bool (*)(void* ctx, char* line, int32_t size);
// fread-like: up to size bytes, 0 at the end of the input.
using ReadBytesFn = size_t (*)(void* ctx, char* buffer, size_t size);
// Back to the first byte for readBytes; false when the input cannot.
using RewindBytesFn = bool (*)(void* ctx);
// "names a file" (not a folder).
using PathExistsFn = bool (*)(void* ctx, const char* path);
// The full path of a path that was found; false keeps it as found.
using FullPathFn = bool (*)(void* ctx, const char* path, char* out, size_t size);
// Each entry in file order, with its category (0 or 1): its full path when
// it was found, else as written.
using TakeEntryFn = void (*)(void* ctx, int32_t category, const char* path, bool found);
// An entry the ANSI code page cannot hold, in UTF-8 (U+FFFD where the text
// did not decode).
using UnnamedEntryFn = void (*)(void* ctx, int32_t category, const char* utf8);

enum class PlaylistText { Ansi, Utf8, Utf16Le, Utf16Be };

struct PlaylistInput {
    NextLineFn nextLine;  // used when readBytes is null
    void* lineCtx;
    PathExistsFn exists;
    void* existsCtx;
    ReadBytesFn readBytes = nullptr;  // raw bytes: a leading byte-order mark decides the text
    void* bytesCtx = nullptr;
    PlaylistText unmarked = PlaylistText::Ansi;  // the text without a mark
    FullPathFn fullPath = nullptr;               // null: paths stay as found
    void* fullPathCtx = nullptr;
    TakeEntryFn take = nullptr;  // readPlaylistEntries only
    void* takeCtx = nullptr;
    UnnamedEntryFn unnamed = nullptr;  // null: taken with a "?" for each character the code page lacks
    void* unnamedCtx = nullptr;
    int32_t firstCategory = 0;  // in force before the first tag line
    RewindBytesFn rewindBytes = nullptr;  // on bytesCtx; null: unmarked ANSI text stays ANSI
};

// Classifies every line and gives each entry to input->take. An entry is
// taken as its full path when it exists as written, else joined to `folder`
// when that exists, else as written. A file URI entry
// ("file:///C:/a%20b.mp3") is the path it names, its escapes UTF-8. An
// entry the ANSI code page cannot hold goes to input->unnamed; without that
// it keeps a "?" for each such character and is never tested or joined, so
// it cannot name another file.
//
// Unmarked ANSI text stays ANSI bytes unless all of it (up to a Ctrl-Z) is
// valid UTF-8 and holds a byte above 127, which a first pass over the
// bytes decides (so only an input with rewindBytes can be found UTF-8).
// Even then a line keeps its ANSI bytes when they name a file; otherwise it
// is converted when its UTF-8 reading converts cleanly, goes to
// input->unnamed when the code page cannot hold it, and else stays as
// written.
void readPlaylistEntries(const PlaylistInput* input, const char* folder);

// readPlaylist with the tests and the taking of `probes` (its exists,
// fullPath, take and unnamed): the file read as it reads it, with its
// folder for the entries beside it. False when the file cannot be opened.
bool readPlaylistFile(const char* path, const PlaylistInput* probes);

// Bytes in memory, as fgets pieces (nextMemoryLine) or raw (readMemoryBytes,
// rewindMemoryBytes).
struct MemoryLines {
    const char* at;
    size_t left;
    size_t taken = 0;  // given out since the start
};
bool nextMemoryLine(void* memoryLines, char* line, int32_t size);
size_t readMemoryBytes(void* memoryLines, char* buffer, size_t size);
bool rewindMemoryBytes(void* memoryLines);

// The text a byte-order mark at the start announces, with the mark's length;
// `unmarked` and 0 without one.
PlaylistText markedText(const unsigned char* head, size_t size, PlaylistText unmarked, size_t* markBytes);

// The playlist's folder: the path up to and including its last "\" or "/",
// empty without one. Writes at most size bytes, NUL included.
void playlistFolder(const char* path, char* folder, size_t size);

// Drive-absolute ("X:\", "X:/") or UNC ("\\", "//"): nothing to resolve.
bool isFullPath(const char* path);

// --- The platform's part (m3u_files_win32.cpp, m3u_files_posix.cpp) ---

// UTF-16 to the ANSI code page without best-fit: a character the code page
// cannot hold becomes "?" and *lossy is set. NUL-ended in out; false when it
// does not fit.
bool unicodeToAnsi(const uint16_t* units, int32_t count, char* out, size_t size, bool* lossy);
bool fileExists(void* ctx, const char* path);
bool fullPathOf(void* ctx, const char* path, char* out, size_t size);
