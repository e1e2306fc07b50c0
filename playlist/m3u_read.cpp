#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "playlist/m3u_read.h"
#include "playlist/m3u_text.h"

static const char kCategoryTag[] = "#SEMBROLINAT_CAT=";
static constexpr int kCategoryTagLength = 17;
static constexpr size_t kChunkBytes = 65536;
static constexpr size_t kTextBytes = 2 * (kPlaylistLineBytes + 1);  // a double-byte code page
static constexpr size_t kLineUtf8Bytes = 3 * kPlaylistLineBytes + 1;
static constexpr size_t kFullPathBytes = 8192;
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

// Everything one reading needs, allocated once per playlist.
struct LineReader {
    const PlaylistInput* in;
    PlaylistText text;
    bool unmarkedAnsi;  // Ctrl-Z ends it, even once it turned out to be UTF-8
    bool guessedUtf8;   // unmarked ANSI that is UTF-8 throughout
    bool guessedLine;   // this line of it goes beyond ASCII
    char chunk[kChunkBytes];
    char scanned[kChunkBytes];  // the first pass's bytes past the first chunk
    size_t at, end;
    bool inputDone;
    int32_t pushedBack;  // a unit read ahead after a CR, -1 when none
    uint16_t units[kPlaylistLineBytes + 1];
    uint16_t wide[kPlaylistLineBytes + 1];
    char bytes[kLineUtf8Bytes];
    const uint16_t* lineWide;  // the line as UTF-16 once converted, for naming it
    int32_t lineWideLength;
    char ansi[kTextBytes];
    char full[kFullPathBytes];
};

// fgets pieces as bytes: a piece that stops short of the buffer without a
// line feed was cut by a NUL (or is the last), so its line ends there.
static size_t fillFromPieces(LineReader* r) {
    if (!r->in->nextLine(r->in->lineCtx, r->chunk, kPlaylistLineBytes + 1)) return 0;
    size_t n = std::strlen(r->chunk);
    if (n == 0) {
        r->chunk[0] = 0;  // a NUL where a piece starts
        r->chunk[1] = '\n';
        return 2;
    }
    if (n < static_cast<size_t>(kPlaylistLineBytes) && r->chunk[n - 1] != '\n') r->chunk[n++] = '\n';
    return n;
}

static bool fillChunk(LineReader* r) {
    if (r->inputDone) return false;
    r->at = 0;
    r->end = r->in->readBytes ? r->in->readBytes(r->in->bytesCtx, r->chunk, kChunkBytes) : fillFromPieces(r);
    if (r->end == 0) r->inputDone = true;
    return r->end > 0;
}

static int32_t nextByte(LineReader* r) {
    if (r->at == r->end && !fillChunk(r)) return -1;
    return static_cast<unsigned char>(r->chunk[r->at++]);
}

// One byte of ANSI or UTF-8 text, one code unit of UTF-16; -1 at the end.
static int32_t nextUnit(LineReader* r) {
    if (r->pushedBack >= 0) {
        int32_t u = r->pushedBack;
        r->pushedBack = -1;
        return u;
    }
    int32_t a = nextByte(r);
    if (a < 0) return -1;
    if (r->unmarkedAnsi && a == 0x1A) {  // Ctrl-Z ends a text file
        r->inputDone = true;
        r->at = r->end;
        return -1;
    }
    if (r->text == PlaylistText::Ansi) return a;
    if (r->text == PlaylistText::Utf8) return a;
    int32_t b = nextByte(r);
    if (b < 0) return -1;  // an odd last byte
    return r->text == PlaylistText::Utf16Le ? (a | b << 8) : (a << 8 | b);
}

// The next line's units, at most kPlaylistLineBytes: LF, CR and CR LF end a
// line, the rest of a longer line is dropped, and a NUL cuts it. False at
// the end of the input, and at a line that starts with a NUL.
static bool readUnitLine(LineReader* r, int32_t* length) {
    *length = 0;
    bool any = false, cut = false;
    for (;;) {
        int32_t u = nextUnit(r);
        if (u < 0) return any;
        if (u == '\n') return true;
        if (u == '\r') {
            int32_t next = nextUnit(r);
            if (next >= 0 && next != '\n') r->pushedBack = next;
            return true;
        }
        if (u == 0 && !any) return false;
        any = true;
        if (u == 0) cut = true;
        if (!cut && *length < kPlaylistLineBytes) r->units[(*length)++] = static_cast<uint16_t>(u);
    }
}

// Scans up to a Ctrl-Z, the end of a text file; true when one came.
static bool scanToTextEnd(Utf8Scan* scan, const char* bytes, size_t n) {
    const void* end = std::memchr(bytes, 0x1A, n);
    scanUtf8(scan, bytes, end ? static_cast<size_t>(static_cast<const char*>(end) - bytes) : n);
    return end != nullptr;
}

// Unmarked text is UTF-8 only when all of it is and it holds a byte above
// 127: one Windows-1252 line that happens to be valid UTF-8 decides nothing.
// The first chunk is in place; a pass that read on starts the input again.
static void decideUnmarkedText(LineReader* r) {
    const PlaylistInput* in = r->in;
    Utf8Scan scan;
    bool ended = scanToTextEnd(&scan, r->chunk, r->end);
    bool readOn = false;
    while (!ended && !scan.broken) {
        size_t n = in->readBytes(in->bytesCtx, r->scanned, kChunkBytes);
        if (n == 0) break;
        readOn = true;
        ended = scanToTextEnd(&scan, r->scanned, n);
    }
    r->guessedUtf8 = scannedUtf8(&scan) && scan.beyondAscii;
    if (!readOn) return;
    r->at = r->end = 0;
    r->inputDone = !in->rewindBytes(in->bytesCtx);  // cannot start again: nothing more to read
    fillChunk(r);
}

static bool beyondAscii(const uint16_t* units, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (units[i] >= 0x80) return true;
    return false;
}

// The line's units from `from` as bytes: UTF-16 encoded as UTF-8.
static int32_t lineBytes(LineReader* r, int32_t from, int32_t length) {
    if (r->text == PlaylistText::Utf16Le || r->text == PlaylistText::Utf16Be)
        return encodeUtf8(r->units + from, length - from, r->bytes);
    for (int32_t i = from; i < length; ++i) r->bytes[i - from] = static_cast<char>(r->units[i]);
    return length - from;
}

static void copyAnsi(LineReader* r, const char* bytes, int32_t n) {
    for (int32_t i = 0; i < n; ++i) r->ansi[i] = bytes[i];
    r->ansi[n] = 0;
}

// The line in the ANSI code page; false when it cannot be made at all.
static bool lineAsAnsi(LineReader* r, int32_t length, bool* lossy) {
    *lossy = false;
    r->guessedLine = false;
    int32_t first = 0;
    while (first < length && r->units[first] == ' ') ++first;
    bool uri = isFileUri(r->units + first, length - first);
    if (r->text == PlaylistText::Ansi && !uri) {
        for (int32_t i = 0; i < length; ++i) r->ansi[i] = static_cast<char>(r->units[i]);
        r->ansi[length] = 0;
        r->guessedLine = r->guessedUtf8 && beyondAscii(r->units, length);
        return true;
    }
    r->lineWide = r->units;
    r->lineWideLength = length;
    if (r->text == PlaylistText::Utf8 || uri) {
        int32_t n = lineBytes(r, uri ? first : 0, length);
        if (uri) n = fileUriPath(r->bytes, n);
        if (r->text == PlaylistText::Ansi && !isUtf8(r->bytes, n)) {  // ANSI bytes escaped
            copyAnsi(r, r->bytes, n);
            return true;
        }
        r->lineWideLength = decodeUtf8(r->bytes, n, r->wide);
        r->lineWide = r->wide;
    }
    bool undecodable = false;
    for (int32_t i = 0; i < r->lineWideLength; ++i) undecodable |= r->lineWide[i] == kReplacementUnit;
    if (!unicodeToAnsi(r->lineWide, r->lineWideLength, r->ansi, sizeof r->ansi, lossy)) return false;
    *lossy |= undecodable;
    return true;
}

// A full path is taken as written: only a relative one needs completing.
static void takeFound(LineReader* r, int32_t category, const char* found) {
    const PlaylistInput* in = r->in;
    bool full = !isFullPath(found) && in->fullPath && in->fullPath(in->fullPathCtx, found, r->full, sizeof r->full);
    in->take(in->takeCtx, category, full ? r->full : found, true);
}

// Where the entry was found, given as a full path; false when it was not.
static bool takeResolved(LineReader* r, int32_t category, const char* entry, const char* folder) {
    const PlaylistInput* in = r->in;
    if (in->exists(in->existsCtx, entry)) {
        takeFound(r, category, entry);
        return true;
    }
    if (!folder[0] || isFullPath(entry)) return false;  // a full path beside the playlist names nothing
    size_t folderLength = std::strlen(folder);
    size_t entryLength = std::strlen(entry);
    char* joined = static_cast<char*>(std::malloc(folderLength + entryLength + 1));
    if (!joined) return false;
    std::memcpy(joined, folder, folderLength);
    std::memcpy(joined + folderLength, entry, entryLength + 1);
    bool found = in->exists(in->existsCtx, joined);
    if (found) takeFound(r, category, joined);
    std::free(joined);
    return found;
}

static void takeEntry(int32_t category, LineReader* r, bool lossy, const char* folder) {
    const PlaylistInput* in = r->in;
    if (lossy && in->unnamed) {
        int32_t n = encodeUtf8(r->lineWide, r->lineWideLength, r->bytes);
        r->bytes[n] = 0;
        in->unnamed(in->unnamedCtx, category, r->bytes);
        return;
    }
    // Held with "?" for what the code page lacks, it names no file: never
    // tested, so it cannot become the path of another one.
    if (lossy || !takeResolved(r, category, r->ansi, folder)) in->take(in->takeCtx, category, r->ansi, false);
}

// A line of text found UTF-8 (it holds ANSI bytes in r->ansi): the file
// its ANSI bytes name wins, else its UTF-8 reading where the code page
// holds it, else the bytes as written.
static void takeGuessedEntry(int32_t category, LineReader* r, int32_t length, const char* folder) {
    if (takeResolved(r, category, r->ansi, folder)) return;
    int32_t n = lineBytes(r, 0, length);
    r->lineWideLength = decodeUtf8(r->bytes, n, r->wide);
    r->lineWide = r->wide;
    bool lossy = false;
    bool converted = unicodeToAnsi(r->lineWide, r->lineWideLength, r->ansi, sizeof r->ansi, &lossy);
    size_t bytes = static_cast<size_t>(n);
    bool same = converted && std::strlen(r->ansi) == bytes && std::memcmp(r->ansi, r->bytes, bytes) == 0;  // a UTF-8 code page
    if (converted && !same && (!lossy || r->in->unnamed)) {
        takeEntry(category, r, lossy, folder);
        return;
    }
    copyAnsi(r, r->bytes, n);
    r->in->take(r->in->takeCtx, category, r->ansi, false);
}

static void detectText(LineReader* r) {
    const PlaylistInput* in = r->in;
    r->text = in->unmarked;
    r->unmarkedAnsi = r->text == PlaylistText::Ansi;
    r->guessedUtf8 = false;
    bool canRewind = r->unmarkedAnsi && in->readBytes && in->rewindBytes && in->rewindBytes(in->bytesCtx);
    if (!fillChunk(r)) return;
    size_t mark = 0;
    r->text = markedText(reinterpret_cast<const unsigned char*>(r->chunk), r->end, in->unmarked, &mark);
    r->at = mark;
    if (mark) r->unmarkedAnsi = false;
    if (r->unmarkedAnsi && canRewind) decideUnmarkedText(r);
}

void readPlaylistEntries(const PlaylistInput* input, const char* folder) {
    LineReader* r = static_cast<LineReader*>(std::malloc(sizeof(LineReader)));
    if (!r) return;
    r->in = input;
    r->at = r->end = 0;
    r->inputDone = false;
    r->pushedBack = -1;
    detectText(r);
    int32_t category = input->firstCategory, length = 0;
    while (readUnitLine(r, &length)) {
        bool lossy = false;
        if (!lineAsAnsi(r, length, &lossy)) continue;
        const char* p = r->ansi;
        while (*p == ' ') ++p;
        if (!*p) continue;
        if (*p == '#') {
            if (startsWithFolded(p, kCategoryTag, kCategoryTagLength)) category = parseDecimal(p + kCategoryTagLength);
            continue;
        }
        if (category != 0 && category != 1) continue;
        if (r->guessedLine) takeGuessedEntry(category, r, length, folder);
        else takeEntry(category, r, lossy, folder);
    }
    std::free(r);
}

PlaylistText markedText(const unsigned char* head, size_t size, PlaylistText unmarked, size_t* markBytes) {
    *markBytes = 0;
    if (size >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        *markBytes = 3;
        return PlaylistText::Utf8;
    }
    if (size >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        *markBytes = 2;
        return PlaylistText::Utf16Le;
    }
    if (size >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        *markBytes = 2;
        return PlaylistText::Utf16Be;
    }
    return unmarked;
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
    m->taken += n;
    return true;
}

size_t readMemoryBytes(void* memoryLines, char* buffer, size_t size) {
    MemoryLines* m = static_cast<MemoryLines*>(memoryLines);
    size_t n = size < m->left ? size : m->left;
    std::memcpy(buffer, m->at, n);
    m->at += n;
    m->left -= n;
    m->taken += n;
    return n;
}

bool rewindMemoryBytes(void* memoryLines) {
    MemoryLines* m = static_cast<MemoryLines*>(memoryLines);
    m->at -= m->taken;
    m->left += m->taken;
    m->taken = 0;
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

static bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isFullPath(const char* path) {
    char d = path[0];
    bool letter = (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
    if (letter && path[1] == ':' && isSeparator(path[2])) return true;
    return isSeparator(path[0]) && isSeparator(path[1]);
}

bool isPlaylistName(const char* path) {
    size_t n = std::strlen(path);
    auto endsWith = [&](const char* ending, size_t length) {
        if (n <= length) return false;
        for (size_t i = 0; i < length; ++i) {
            char c = path[n - length + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c != ending[i]) return false;
        }
        return true;
    };
    return endsWith(".m3u", 4) || endsWith(".m3u8", 5);
}

static size_t readFileBytes(void* file, char* buffer, size_t size) {
    return std::fread(buffer, 1, size, static_cast<FILE*>(file));
}

static bool rewindFile(void* file) { return std::fseek(static_cast<FILE*>(file), 0, SEEK_SET) == 0; }

static bool isUtf8Name(const char* path) {
    size_t n = std::strlen(path);
    return n > 5 && path[n - 1] == '8' && isPlaylistName(path);
}

bool readPlaylistFile(const char* path, const PlaylistInput* probes) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");  // line ends and marks are read here
    if (!f) return false;
    size_t length = std::strlen(path);
    char* folder = static_cast<char*>(std::malloc(length + 1));
    if (!folder) {
        std::fclose(f);
        return false;
    }
    playlistFolder(path, folder, length + 1);
    PlaylistInput input = *probes;
    input.nextLine = nullptr;
    input.readBytes = readFileBytes;
    input.bytesCtx = f;
    input.rewindBytes = rewindFile;
    input.unmarked = isUtf8Name(path) ? PlaylistText::Utf8 : PlaylistText::Ansi;
    readPlaylistEntries(&input, folder);
    std::free(folder);
    std::fclose(f);
    return true;
}
