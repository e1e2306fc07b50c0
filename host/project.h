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
#include <cstdint>
#include <string>
#include <vector>

struct ProjectFile {
    int32_t uniqueID = 0;
    std::vector<uint8_t> chunk;
};

bool loadProject(const char* path, ProjectFile* project, std::string* whyNot);
bool saveProject(const char* path, const ProjectFile& project, std::string* whyNot);

struct PluginState {
    std::vector<float> params;  // normalised
    int32_t currentQueue = -1;
    std::vector<std::string> queues[2];  // 0 normal, 1 ID
};

std::vector<uint8_t> encodeStateChunk(const PluginState& state);

// Reads as far as the bytes go. False, with a reason, when they end before
// the second queue's terminator; what was read stays in state.
bool decodeStateChunk(const std::vector<uint8_t>& chunk, PluginState* state, std::string* whyNot);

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
