// The host's project: a file that keeps one plug-in's state, the bytes its
// effGetChunk gives, to be handed back with effSetChunk on the next run.
//
// File layout, little-endian: "SHPJ", uint32 version 1, int32 the plug-in's
// uniqueID, uint32 chunk length, then the chunk bytes.
//
// The chunk itself belongs to the plug-in; the host reads and writes it in
// Sembrolinator's documented layout to make new projects and to show them:
// int32 parameter count, that many float32 normalised values, int32 current
// queue (-1 none), then the normal and the ID queue, each as entries of int32
// byte length + path bytes, ended by an int32 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ProjectFile {
    int32_t uniqueID = 0;
    std::vector<uint8_t> chunk;
    int64_t bytesAfterChunk = 0;  // in the file, past the length its header gives
    std::string loadedFrom;       // the file it was read from, for messages
};

// The largest project file the host reads: what a 32-bit process can hold
// beside the plug-in's own copy of the queues.
constexpr int64_t kMaxProjectBytes = int64_t(1) << 30;

// Reads the file straight into project->chunk, with no other copy. False,
// with a reason naming the file, for a missing or unreadable file, one over
// kMaxProjectBytes, or one that is not a project. Bytes after the chunk are
// counted, not read: whether they are damage is the caller's to say.
bool loadProject(const char* path, ProjectFile* project, std::string* whyNot);

// Writes a temporary file beside `path`, flushes it to the disk and renames
// it over `path`, so that at every moment the old or the new project is
// there whole. On failure the old file is as it was, the temporary file is
// gone and the reason says so. A chunk that does not read whole (none at
// all included) is not saved.
bool saveProject(const char* path, const ProjectFile& project, std::string* whyNot);
bool saveProjectBytes(const char* path, int32_t uniqueID, const uint8_t* chunk, size_t size, std::string* whyNot);

// Tests: every save fails once it has written this many bytes of its
// temporary file, as on a full disk; -1 (the default) never.
void setProjectWriteLimitForTests(int64_t bytes);

// A project opened for playing. A chunk that does not read whole, or a file
// with bytes after its chunk, is refused unless allowPartial; then `damage` says what is wrong and savePath names
// the file beside it that takes the saved state, never the original.
struct OpenedProject {
    ProjectFile file;
    bool whole = true;
    std::string damage;
    std::string savePath;
};
bool openProjectToPlay(const char* path, bool allowPartial, OpenedProject* opened, std::string* whyNot);

// Empty when the project reads whole, else what is wrong with it ("12
// byte(s) after the chunk ..." or where its chunk stops reading), with how
// many items were read before that.
std::string projectDamage(const ProjectFile& project);

// "NAME.partial.shpj" for "NAME.shpj" (or "NAME" + ".partial.shpj").
std::string partialProjectPath(const std::string& path);

struct PluginState {
    std::vector<float> params;  // normalised
    int32_t currentQueue = -1;
    std::vector<std::string> queues[2];  // 0 normal, 1 ID
};

std::vector<uint8_t> encodeStateChunk(const PluginState& state);

// Walks a chunk field by field without copying it, calling onItem for each
// path (queue 0 or 1, its bytes, their count). True when the chunk reads
// whole: both queues ended by their terminator and no byte left over.
// Otherwise false, with where the reading stopped; the items before that
// have been visited.
struct ChunkOutline {
    int32_t paramCount = 0;
    int32_t currentQueue = -1;
    int64_t items[2] = {0, 0};
};
using ChunkItemVisitor = void (*)(int32_t queue, const uint8_t* path, size_t length, void* context);
bool walkStateChunk(const uint8_t* chunk, size_t size, ChunkOutline* outline, ChunkItemVisitor onItem, void* context,
                    std::string* whyNot);

// Reads as far as the bytes go. False, with a reason, when the chunk does
// not read whole (see walkStateChunk); what was read stays in state.
bool decodeStateChunk(const std::vector<uint8_t>& chunk, PluginState* state, std::string* whyNot);

// The current-queue field of a chunk, read at its place after the
// parameters; -1 when the chunk is too short to hold it.
int32_t chunkCurrentQueue(const uint8_t* chunk, size_t size);

// Sembrolinator's parameters as a host needs them to turn a plain value
// (minutes, percent, 0/1) into the normalised one it stores: VST 2.4 gives a
// host no ranges.
struct PluginParamRange {
    const char* name;
    double minValue;
    double maxValue;
    bool toggle;  // on at 0.5 and above
};
constexpr int kPluginParamCount = 5;
extern const PluginParamRange kPluginParamRanges[kPluginParamCount];

// Index by name (any letter case) or by number; -1 when neither.
int32_t findPluginParam(const std::string& nameOrIndex);
double plainToNormalized(int32_t index, double plain);
