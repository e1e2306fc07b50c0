/*
 * Reads and writes project files, a 16-byte header followed by a plug-in state chunk, and turns
 * such chunks into PluginState and back. Parsing sits in walkStateChunk: saving, damage reports
 * and decoding go through it and so agree on what reads whole, while chunkCurrentQueue picks its
 * one field by position. Opening to play loads the file, looks for damage, then settles which path
 * a later save should use. Failures come back as false with a sentence in whyNot; the Windows
 * reasons in them are fetched before another system call can replace the last error.
 */
#include "host/project/project.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/cli/file_messages.h"
#include "host/media/le_bytes.h"

namespace {

// Four characters with no closing zero, so it is compared and copied by its length, never as a C
// string.
constexpr char kMagic[4] = {'S', 'H', 'P', 'J'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 16;
constexpr DWORD kPieceBytes = 16u << 20;  // one ReadFile or WriteFile at a time

// Negative means no limit. It counts the bytes of one file, header included, because
// saveProjectBytes passes the same `written` to both of its writes.
int64_t writeLimitForTests = -1;

// Gives false so that a caller can return it directly. whyNot may be null, as it is when
// QueueIndex::build walks a chunk.
bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

void put32At(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Built byte by byte, so neither the alignment of p nor the machine's byte order matters. Each
// byte is widened to unsigned before its shift, which keeps the top one out of an int's sign bit.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool readAll(HANDLE file, uint8_t* into, size_t size) {
    while (size > 0) {
        // The comparison is made in size_t before the cast, so a large size is never cut to 32
        // bits. 40 MiB goes as pieces of 16, 16 and 8 MiB.
        DWORD piece = size < kPieceBytes ? DWORD(size) : kPieceBytes, got = 0;
        if (!ReadFile(file, into, piece, &got, nullptr)) return false;
        // ReadFile reports the end of a file as success with zero bytes; without this test the
        // loop would never end.
        if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF);  // the file got shorter while it was read
            return false;
        }
        into += got;
        size -= got;
    }
    return true;
}

// False with GetLastError set; the test limit reads as a full disk.
bool writeAll(HANDLE file, const uint8_t* from, size_t size, int64_t* written) {
    while (size > 0) {
        DWORD piece = size < kPieceBytes ? DWORD(size) : kPieceBytes, put = 0;
        if (writeLimitForTests >= 0 && *written + piece > writeLimitForTests) {
            // With a limit of 20, the 16-byte header passes whole and a 100-byte chunk then gets 4
            // bytes before the failure, so a cut temporary file is left for the caller to remove.
            DWORD allowed = DWORD(writeLimitForTests - *written);
            if (allowed > 0) WriteFile(file, from, allowed, &put, nullptr);
            // Set after the short write, since WriteFile may change the last error itself.
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        if (!WriteFile(file, from, piece, &put, nullptr)) return false;
        from += put;
        size -= put;
        *written += put;
    }
    return true;
}

struct DecodeTarget {
    PluginState* state;
};

// The visitor decodeStateChunk hands to walkStateChunk. queue is 0 or 1 there, so it indexes
// without a check. The path is copied out of the chunk by its length, and a zero byte inside it
// does not cut it.
void collectItem(int32_t queue, const uint8_t* path, size_t length, void* context) {
    static_cast<DecodeTarget*>(context)->state->queues[queue].emplace_back(reinterpret_cast<const char*>(path), length);
}

}  // namespace

// project is touched only once the header has passed its checks, so a file refused before that
// leaves the caller's project as it was. A read that fails inside the chunk leaves it partly
// filled.
bool loadProject(const char* path, ProjectFile* project, std::string* whyNot) {
    DWORD attributes = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has the folder bit set like all the others, so it is ruled out
    // first; a missing file then gets its reason from CreateFileA.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(whyNot, "cannot open " + shownPath(path) + ": it is a folder");
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail(whyNot, "cannot open " + shownPath(path) + ": " + systemReason(GetLastError()));
    const std::string shown = shownPath(path);
    LARGE_INTEGER size;
    uint8_t header[kHeaderBytes];
    std::string problem;
    // A file shorter than the header asks for zero bytes, which succeeds and leaves header unset.
    // The size test below stands before memcmp, so those bytes are never looked at.
    if (!GetFileSizeEx(file, &size) || !readAll(file, header, size.QuadPart < int64_t(kHeaderBytes) ? 0 : kHeaderBytes)) {
        problem = "cannot read " + shown + ": " + systemReason(GetLastError());
    } else if (size.QuadPart > kMaxProjectBytes) {
        problem = shown + " is " + std::to_string(size.QuadPart) + " bytes, over the " +
                  std::to_string(kMaxProjectBytes) + " (1 GiB) a project may hold";
    } else if (size.QuadPart < int64_t(kHeaderBytes) || std::memcmp(header, kMagic, 4) != 0) {
        problem = shown + " is not a stand-in host project";
    } else if (get32(header + 4) != kVersion) {
        problem = shown + ": unknown project version " + std::to_string(get32(header + 4));
    } else if (get32(header + 12) > uint64_t(size.QuadPart) - kHeaderBytes) {
        // The subtraction in the test cannot wrap, as shorter files were turned away above. A
        // 100-byte file has 84 bytes after its header: a chunk length of 84 passes, 85 ends here.
        problem = shown + ": the chunk runs past the end of the file (the header gives it " +
                  std::to_string(get32(header + 12)) + " bytes, the file holds " +
                  std::to_string(size.QuadPart - int64_t(kHeaderBytes)) + " after its " + std::to_string(kHeaderBytes) +
                  "-byte header)";
    } else {
        project->uniqueID = int32_t(get32(header + 8));
        project->loadedFrom = path;
        project->chunk.clear();
        project->chunk.shrink_to_fit();  // the old chunk goes before the new one is made
        project->chunk.resize(get32(header + 12));
        // Never negative after the length check: a 100-byte file with a 60-byte chunk gives 100 -
        // 16 - 60 = 24.
        project->bytesAfterChunk = size.QuadPart - int64_t(kHeaderBytes) - int64_t(project->chunk.size());
        if (!readAll(file, project->chunk.data(), project->chunk.size()))
            problem = "cannot read " + shown + ": " + systemReason(GetLastError());
    }
    CloseHandle(file);
    return problem.empty() || fail(whyNot, problem);
}

bool saveProject(const char* path, const ProjectFile& project, std::string* whyNot) {
    return saveProjectBytes(path, project.uniqueID, project.chunk.data(), project.chunk.size(), whyNot);
}

bool saveProjectBytes(const char* path, int32_t uniqueID, const uint8_t* chunk, size_t size, std::string* whyNot) {
    uint8_t header[kHeaderBytes];
    std::memcpy(header, kMagic, 4);
    put32At(header + 4, kVersion);
    put32At(header + 8, uint32_t(uniqueID));
    put32At(header + 12, uint32_t(size));
    // In the same folder as the target, so the final move is a rename within one volume.
    const std::string temporary = std::string(path) + ".saving";
    const std::string kept = "; " + shownPath(path) + " is left as it was";
    // A plug-in that runs out of memory hands out no chunk or a cut one;
    // saving that would lose the queues.
    ChunkOutline outline;
    std::string damage;
    // A null chunk is walked as zero bytes and fails at its parameter count. The walk comes before
    // CreateFileA, so a refused chunk leaves no temporary file.
    if (!walkStateChunk(chunk, chunk ? size : 0, &outline, nullptr, nullptr, &damage))
        return fail(whyNot, "not saving " + shownPath(path) + ": the plug-in's state does not read whole (" + damage + ")" +
                                kept);
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(whyNot, "cannot create " + shownPath(temporary) + ": " + systemReason(GetLastError()) + kept);
    int64_t written = 0;
    // The chain stops at the first failure, so the last error belongs to that step. The flush has
    // to come before the rename, or the new name could reach the disk ahead of its data.
    bool ok = writeAll(file, header, sizeof header, &written) && writeAll(file, chunk, size, &written) &&
              FlushFileBuffers(file);
    DWORD error = ok ? 0 : GetLastError();
    // The file was opened without sharing, so its handle must be closed before it can be renamed
    // or deleted. The error was taken first because this call may change it.
    CloseHandle(file);
    if (ok && !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = GetLastError();
        DeleteFileA(temporary.c_str());
        return fail(whyNot, "cannot replace " + shownPath(path) + ": " + systemReason(error) + kept);
    }
    if (!ok) {
        DeleteFileA(temporary.c_str());
        return fail(whyNot, "cannot write " + shownPath(temporary) + ": " + systemReason(error) + kept);
    }
    return true;
}

void setProjectWriteLimitForTests(int64_t bytes) { writeLimitForTests = bytes; }

// The extension is matched in any letter case and comes back in lower case: "MIX.SHPJ" gives
// "MIX.partial.shpj". A path that is nothing but ".shpj" counts as having no extension.
std::string partialProjectPath(const std::string& path) {
    const std::string extension = ".shpj";
    bool hasExtension = path.size() > extension.size() &&
                        strcasecmp(path.c_str() + path.size() - extension.size(), extension.c_str()) == 0;
    return (hasExtension ? path.substr(0, path.size() - extension.size()) : path) + ".partial" + extension;
}

std::string projectDamage(const ProjectFile& project) {
    ChunkOutline outline;
    std::string damage;
    if (!walkStateChunk(project.chunk.data(), project.chunk.size(), &outline, nullptr, nullptr, &damage))
        return damage + "; " + std::to_string(outline.items[0]) + " normal and " + std::to_string(outline.items[1]) +
               " ID item(s) read before that";
    // Reached only when the chunk itself reads whole. A 60-byte chunk with 24 bytes behind it is
    // reported as ending at byte 76 of 100.
    if (project.bytesAfterChunk > 0)
        return std::to_string(project.bytesAfterChunk) + " byte(s) after the chunk, which ends at byte " +
               std::to_string(kHeaderBytes + project.chunk.size()) + " of " +
               std::to_string(kHeaderBytes + project.chunk.size() + size_t(project.bytesAfterChunk)) +
               "; its " + std::to_string(outline.items[0]) + " normal and " + std::to_string(outline.items[1]) +
               " ID item(s) read whole";
    return "";
}

bool openProjectToPlay(const char* path, bool allowPartial, OpenedProject* opened, std::string* whyNot) {
    if (!loadProject(path, &opened->file, whyNot)) return false;
    std::string damage = projectDamage(opened->file);
    opened->whole = damage.empty();
    // Stands for a whole project; a damaged one that is accepted gets the partial path below
    // instead.
    opened->savePath = path;
    if (opened->whole) return true;
    opened->damage = shownPath(path) + " is damaged: " + damage;
    if (!allowPartial) return fail(whyNot, opened->damage + " (--partial plays what was read)");
    opened->savePath = partialProjectPath(path);
    return true;
}

// Both terminators are written even for empty queues, so a default state gives 16 bytes: count 0,
// queue -1 and two zeros.
std::vector<uint8_t> encodeStateChunk(const PluginState& state) {
    std::vector<uint8_t> out;
    put32(&out, uint32_t(state.params.size()));
    for (float v : state.params) {
        uint32_t bits;
        // The float's bit pattern is stored, not its value converted to an integer: 0.5 goes out
        // as 0x3F000000.
        std::memcpy(&bits, &v, 4);
        put32(&out, bits);
    }
    put32(&out, uint32_t(state.currentQueue));
    for (const auto& queue : state.queues) {
        for (const std::string& path : queue) {
            if (path.empty()) continue;  // a zero length would read as the queue's end
            put32(&out, uint32_t(path.size()));
            out.insert(out.end(), path.begin(), path.end());
        }
        put32(&out, 0);
    }
    return out;
}

bool walkStateChunk(const uint8_t* chunk, size_t size, ChunkOutline* outline, ChunkItemVisitor onItem, void* context,
                    std::string* whyNot) {
    *outline = ChunkOutline{};
    // Never passes size, so size - at cannot wrap. The bounds below are tested against what is
    // left rather than by adding to `at`, which a huge length could overflow.
    size_t at = 0;
    auto take = [&](uint32_t* v) {
        if (size - at < 4) return false;
        *v = get32(chunk + at);
        at += 4;
        return true;
    };
    auto where = [&](const char* what) { return std::string(what) + " at byte " + std::to_string(at); };
    uint32_t count, word = 0;
    if (!take(&count)) return fail(whyNot, "the chunk ends before its parameter count");
    // Divided rather than multiplied: in a 32-bit size_t, 0x40000001 times 4 wraps to 4 and would
    // pass.
    if (count > (size - at) / 4) return fail(whyNot, "the chunk ends inside its " + std::to_string(count) + " parameters");
    outline->paramCount = int32_t(count);
    at += size_t(count) * 4;
    if (!take(&word)) return fail(whyNot, "the chunk ends before its current queue");
    outline->currentQueue = int32_t(word);
    const char* names[2] = {"the normal queue", "the ID queue"};
    for (int32_t q = 0; q < 2; ++q) {
        for (;;) {
            uint32_t length;
            if (!take(&length))
                return fail(whyNot, std::string("the chunk ends inside ") + names[q] + ", without its terminator");
            if (length == 0) break;
            // The length field is already taken, so the byte named in the message is where the
            // path would begin.
            if (length > size - at)
                return fail(whyNot, where("a path length runs past the chunk's end") + " (" + std::to_string(length) +
                                        " bytes, " + std::to_string(size - at) + " left)");
            // The pointer goes straight into the chunk, so a visitor that keeps the path must copy
            // it.
            if (onItem) onItem(q, chunk + at, length, context);
            ++outline->items[q];
            at += length;
        }
    }
    if (at != size) return fail(whyNot, std::to_string(size - at) + " byte(s) left over after the ID queue");
    return true;
}

bool decodeStateChunk(const std::vector<uint8_t>& chunk, PluginState* state, std::string* whyNot) {
    *state = PluginState{};
    ChunkOutline outline;
    DecodeTarget target{state};
    bool whole = walkStateChunk(chunk.data(), chunk.size(), &outline, collectItem, &target, whyNot);
    // paramCount stays 0 until the walk has found that many floats inside the chunk, so these
    // reads stay in bounds for a damaged chunk too.
    for (int32_t i = 0; i < outline.paramCount; ++i) {
        float v;
        std::memcpy(&v, &chunk[4 + 4 * size_t(i)], 4);
        state->params.push_back(v);
    }
    // With 5 parameters the field ends at byte 28; a 27-byte chunk keeps the default of -1.
    if (chunk.size() >= 8 + 4 * size_t(outline.paramCount)) state->currentQueue = outline.currentQueue;
    return whole;
}

int32_t chunkCurrentQueue(const uint8_t* chunk, size_t size) {
    if (size < 8) return -1;
    uint32_t count = get32(chunk);
    // The 8 bytes are the count and the queue field. In a 28-byte chunk (28 - 8) / 4 = 5
    // parameters just fit, and the queue is read at byte 24.
    if (count > (size - 8) / 4) return -1;
    return int32_t(get32(chunk + 4 + 4 * size_t(count)));
}

// The order is the parameter index: findPluginParam returns a position in this table and
// plainToNormalized looks it up again.
const PluginParamRange kPluginParamRanges[kPluginParamCount] = {
    {"Play", 0, 1, true}, {"Xfade", 0, 3000, false}, {"IDint", 0.5, 1200, false},
    {"random", 0, 100, false}, {"scupd", 0, 1, true},
};

int32_t findPluginParam(const std::string& nameOrIndex) {
    for (int32_t i = 0; i < kPluginParamCount; ++i)
        if (strcasecmp(nameOrIndex.c_str(), kPluginParamRanges[i].name) == 0) return i;
    char* end = nullptr;
    long n = std::strtol(nameOrIndex.c_str(), &end, 10);
    // *end refuses text after the digits, such as "3x". An empty string needs its own test,
    // because strtol stops at its closing zero and returns 0, a valid index.
    if (nameOrIndex.empty() || *end || n < 0 || n >= kPluginParamCount) return -1;
    return int32_t(n);
}

// index is not checked, so a -1 from findPluginParam must be turned away first. An Xfade of 1500
// gives 1500 / 3000 = 0.5; a random of 150 is held to 1.
double plainToNormalized(int32_t index, double plain) {
    const PluginParamRange& p = kPluginParamRanges[index];
    if (p.toggle) return plain >= 0.5 ? 1.0 : 0.0;
    double norm = (plain - p.minValue) / (p.maxValue - p.minValue);
    return norm < 0 ? 0 : norm > 1 ? 1 : norm;
}
