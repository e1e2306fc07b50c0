// Helpers of the stand-in host's integration tests: where the real DLL and
// the host program are, fresh folders, WAV items whose samples say which item
// and which frame they are, child processes, and a sink that keeps the audio.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/render/player.h"
#include "host/plugin/plugin_loader.h"
#include "host/project/project.h"

// Full Windows paths of the files built beside the tests.
std::string pluginDllPath();
std::string hostExePath();
std::string fakePluginPath(const char* name);  // the misbehaving test plug-ins
std::string testExePath();

// A whole file's bytes; false when it cannot be opened.
bool readFile(const std::string& path, std::string* bytes);
// The same as text, or "(missing)".
std::string fileText(const std::string& path);

// An empty folder of this name under the tests' working folder; its full path
// ends without a separator.
std::string freshFolder(const std::string& name);

// Item `tag` (1, 2, 3 ...) at frame i: left = tag / 8 + i * 1e-6, right = -left,
// as float32, so every frame of every item is distinct and exact in a float WAV.
float itemSample(int tag, int64_t frame);
// Writes such an item as a 32-bit float stereo WAV file; true when written.
bool writeTaggedItem(const std::string& path, int tag, int64_t frames, uint32_t rate);
// "item 2 frame 17", "silence" or the raw values, for failure messages.
std::string describeFrame(float left, float right);

struct PlannedItem {
    int tag;
    int64_t frames;
};
// Checks that left/right hold the planned items back to back from frame 0,
// every frame in its place; empty when they do, else where they first differ.
std::string firstMismatch(const std::vector<float>& left, const std::vector<float>& right,
                          const std::vector<PlannedItem>& plan);

// A plug-in state with Play on, the given queues and otherwise the defaults;
// idIntervalNorm 1 is the longest ID interval.
PluginState stateWith(const std::vector<std::string>& normal, const std::vector<std::string>& ids,
                      float idIntervalNorm = 1.0f, float randomNorm = 0.5f);

class MemorySink final : public BlockSink {
public:
    bool writeBlock(const float* l, const float* r, int32_t frames) override {
        left.insert(left.end(), l, l + frames);
        right.insert(right.end(), r, r + frames);
        return true;
    }
    std::vector<float> left, right;
};

// Plays the effect into the sink as `render` does: on an audio thread of
// its own with idle on this one, or deterministically. The items heard.
std::vector<PlayedItem> playInto(AEffect* effect, MemorySink* sink, const PlayerSettings& settings, bool audioThread);

struct ChildResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};
// Runs a program with these arguments (each quoted) and waits for it.
ChildResult runChild(const std::string& program, const std::vector<std::string>& args);

// The stand-in host with the plug-in under test.
ChildResult host(std::vector<std::string> args);

// The plug-in state a saved project holds (a failure to read it fails the test).
PluginState savedState(const std::string& project);

// Creates or replaces the file with exactly these bytes.
bool writeBytes(const std::string& path, const std::string& bytes);

bool contains(const std::string& text, const std::string& part);
int occurrences(const std::string& text, const std::string& part);

// Every breach of the source contract reported since the last call, emptied.
std::vector<std::string> takeSourceMisuse();
// Records breaches instead of ending the run; stopWatchingSources ends
// that and frees the tombstones once no instance is open.
void watchSources();
void stopWatchingSources();
