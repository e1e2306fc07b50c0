/*
 * Reads and writes project files, converts plug-in state to and from a chunk, and maps parameter
 * names and values. A project is a 16-byte header followed by the chunk, which loadProject and
 * saveProject carry as plain bytes without looking inside. encodeStateChunk and decodeStateChunk
 * must agree on one layout: parameter count, parameter bits, current queue, then each queue's
 * paths. Integers are 32-bit, lowest byte first.
 */
#include "host/project.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr char kMagic[4] = {'S', 'H', 'P', 'J'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 16;
constexpr long kMaxProjectBytes = 1L << 30;

bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

void put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(v >> shift));
}

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool readFile(const char* path, std::vector<uint8_t>* bytes, std::string* whyNot) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return fail(whyNot, std::string("cannot open ") + path);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // ftell answers -1 on failure; the upper limit, 1 GiB, keeps a huge file from being read into
    // memory.
    bool ok = size >= 0 && size <= kMaxProjectBytes;
    if (ok) {
        bytes->resize(size_t(size));
        ok = size == 0 || std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    }
    std::fclose(f);
    return ok || fail(whyNot, std::string("cannot read ") + path);
}

}  // namespace

bool loadProject(const char* path, ProjectFile* project, std::string* whyNot) {
    std::vector<uint8_t> bytes;
    if (!readFile(path, &bytes, whyNot)) return false;
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return fail(whyNot, std::string(path) + " is not a stand-in host project");
    if (get32(&bytes[4]) != kVersion) return fail(whyNot, std::string(path) + ": unknown project version");
    uint32_t length = get32(&bytes[12]);
    // The size is known to be at least 16 here, so the subtraction cannot wrap: a 20-byte file has
    // room for a chunk of 4. Bytes after the chunk are ignored.
    if (length > bytes.size() - kHeaderBytes) return fail(whyNot, std::string(path) + ": chunk runs past the end");
    project->uniqueID = int32_t(get32(&bytes[8]));
    project->chunk.assign(bytes.begin() + kHeaderBytes, bytes.begin() + kHeaderBytes + length);
    return true;
}

bool saveProject(const char* path, const ProjectFile& project, std::string* whyNot) {
    std::vector<uint8_t> bytes(kMagic, kMagic + 4);
    put32(&bytes, kVersion);
    put32(&bytes, uint32_t(project.uniqueID));
    put32(&bytes, uint32_t(project.chunk.size()));
    bytes.insert(bytes.end(), project.chunk.begin(), project.chunk.end());
    FILE* f = std::fopen(path, "wb");
    if (!f) return fail(whyNot, std::string("cannot create ") + path);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; buffered data may
    // fail only at this point, so its result counts too.
    ok = std::fclose(f) == 0 && ok;
    return ok || fail(whyNot, std::string("cannot write ") + path);
}

// Each path is its length and then its bytes, and a zero length ends the queue: a queue holding
// only "a.wav" becomes 5, the five characters, 0, and an empty queue just 0.
std::vector<uint8_t> encodeStateChunk(const PluginState& state) {
    std::vector<uint8_t> out;
    put32(&out, uint32_t(state.params.size()));
    for (float v : state.params) {
        uint32_t bits;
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

// On failure state holds whatever was read up to that point, so it is complete only when the
// answer is true.
bool decodeStateChunk(const std::vector<uint8_t>& chunk, PluginState* state, std::string* whyNot) {
    *state = PluginState{};
    size_t at = 0;
    // Relies on at never passing the chunk's end, or the size difference would wrap; at moves only
    // when four bytes were there.
    auto take = [&](uint32_t* v) {
        if (chunk.size() - at < 4) return false;
        *v = get32(&chunk[at]);
        at += 4;
        return true;
    };
    uint32_t count, word = 0;
    if (!take(&count)) return fail(whyNot, "chunk ends before its parameter count");
    // Divided rather than multiplied, since count * 4 could overflow; once this has passed, the
    // takes in the loop cannot fail.
    if (count > (chunk.size() - at) / 4) return fail(whyNot, "chunk ends inside its parameters");
    for (uint32_t i = 0; i < count; ++i) {
        take(&word);
        float v;
        std::memcpy(&v, &word, 4);
        state->params.push_back(v);
    }
    if (!take(&word)) return fail(whyNot, "chunk ends before its current queue");
    state->currentQueue = int32_t(word);
    for (auto& queue : state->queues) {
        for (;;) {
            uint32_t length;
            if (!take(&length)) return fail(whyNot, "chunk ends inside a queue");
            if (length == 0) break;
            if (length > chunk.size() - at) return fail(whyNot, "a path runs past the chunk's end");
            queue.emplace_back(reinterpret_cast<const char*>(&chunk[at]), length);
            at += length;
        }
    }
    return true;
}

const PluginParamRange kPluginParamRanges[kPluginParamCount] = {
    {"Play", 0, 1, true}, {"Xfade", 0, 3000, false}, {"IDint", 0.5, 1200, false},
    {"random", 0, 100, false}, {"scupd", 0, 1, true},
};

// Names are tried before numbers, ignoring case: "xfade" and "1" both give 1, "1x" gives -1.
// strtol reads an empty text as 0, so that is tested separately.
int32_t findPluginParam(const std::string& nameOrIndex) {
    for (int32_t i = 0; i < kPluginParamCount; ++i)
        if (strcasecmp(nameOrIndex.c_str(), kPluginParamRanges[i].name) == 0) return i;
    char* end = nullptr;
    long n = std::strtol(nameOrIndex.c_str(), &end, 10);
    if (nameOrIndex.empty() || *end || n < 0 || n >= kPluginParamCount) return -1;
    return int32_t(n);
}

// The index must lie within the table; a -1 from findPluginParam has to be caught before. Toggles
// snap at 0.5, the others scale and clamp: Xfade 1500 gives 0.5 and 4000 gives 1.
double plainToNormalized(int32_t index, double plain) {
    const PluginParamRange& p = kPluginParamRanges[index];
    if (p.toggle) return plain >= 0.5 ? 1.0 : 0.0;
    double norm = (plain - p.minValue) / (p.maxValue - p.minValue);
    return norm < 0 ? 0 : norm > 1 ? 1 : norm;
}
