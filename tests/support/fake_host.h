// A host in miniature for the unit tests: the nine functions, and media
// sources whose samples tell which item and which frame they are.
#pragma once
#include <string>
#include <vector>

#include "engine/host_link.h"
#include "engine/instance.h"

// Left channel = the item's id, right channel = the frame's index.
class FakeSource final : public MediaSource {
public:
    FakeSource(int id, int64_t frames, double rate);
    void destroy() override;
    int32_t channelCount() override { return 2; }
    double nativeRate() override { return rate; }
    double lengthSeconds() override { return frames / rate; }
    void readBlock(SourceBlock* block) override;

    int id;
    int64_t frames;
    double rate;
    int64_t shortBy = 0;  // deliver this many frames fewer than the length says
    void* payload = nullptr;  // decoded audio a host's source would hold; freed by destroy
};

struct FakeMedia {
    // Path -> (id, frames). Paths not listed fail to open.
    struct Entry {
        std::string path;
        int id;
        int64_t frames;
    };
    std::vector<Entry> files;
    double rate = 1000.0;
    size_t payloadBytes = 0;  // each source opened holds this much, every page touched
    void (*onDestroy)() = nullptr;  // runs inside every FakeSource::destroy
    int opened = 0;
    int destroyed = 0;
    int openAttempts = 0;
    std::vector<std::string> attempts;
};

extern FakeMedia fakeMedia;

// Callback that answers the lookup; `missing` names functions it lacks.
VstIntPtr fakeHostCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);
extern std::vector<std::string> fakeHostMissing;
extern int fakeNeedIdleCalls;
extern std::vector<std::string> fakeLookups;

// Resets fakeMedia and hostApi, creates an instance through the entry.
PluginInstance* createTestInstance();
void destroyTestInstance(PluginInstance* inst);

Item addItem(PluginInstance* inst, int q, const std::string& path);

// Adds `count` openable items named item0.., the first `normal` of them to
// the normal queue, lengths first, first + step, ... frames.
void addPlayableItems(PluginInstance* inst, int count, int normal, int64_t first, int64_t step);
std::vector<std::string> queueTexts(const PluginInstance* inst, int q);
