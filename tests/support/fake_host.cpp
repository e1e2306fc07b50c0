/*
 * Plays the host for unit tests. The callback answers name lookups, handing out createFake for one
 * of them, and shared globals record the opens, lookups and destroys that follow.
 * createTestInstance resets fakeMedia, the missing names and the lookups before it runs the plugin
 * entry, so a test must set up its files afterwards; fakeNeedIdleCalls keeps counting across
 * instances.
 */
#include "support/fake_host.h"

#include <cstdlib>
#include <cstring>

#include "shell/entry.h"

FakeMedia fakeMedia;
std::vector<std::string> fakeHostMissing;
int fakeNeedIdleCalls = 0;
std::vector<std::string> fakeLookups;

FakeSource::FakeSource(int id_, int64_t frames_, double rate_) : id(id_), frames(frames_), rate(rate_) {}

// The hook runs while the payload is still held, with this source already counted. Because of the
// final delete, a source must come from new and not be touched after the call.
void FakeSource::destroy() {
    ++fakeMedia.destroyed;
    if (fakeMedia.onDestroy) fakeMedia.onDestroy();
    std::free(payload);
    delete this;
}

void FakeSource::readBlock(SourceBlock* block) {
    // Adding one half rounds to the nearest frame: 0.29 s at rate 100 comes out just below 29 and
    // would truncate to 28.
    int64_t start = static_cast<int64_t>(block->startSeconds * block->rate + 0.5);
    // With 100 frames and shortBy 10, a start at 80 leaves 10 frames; a start at 95 leaves -5,
    // raised to 0 below.
    int64_t available = frames - shortBy - start;
    int64_t n = block->framesWanted < available ? block->framesWanted : available;
    if (n < 0) n = 0;
    for (int64_t j = 0; j < n; ++j) {
        block->samples[2 * j] = id;
        block->samples[2 * j + 1] = static_cast<double>(start + j);
    }
    block->framesDone = static_cast<int32_t>(n);
}

static MediaSource* createFake(const char* path) {
    ++fakeMedia.openAttempts;
    fakeMedia.attempts.push_back(path);
    for (const auto& f : fakeMedia.files) {
        if (f.path == path) {
            ++fakeMedia.opened;
            auto* source = new FakeSource(f.id, f.frames, fakeMedia.rate);
            if (fakeMedia.payloadBytes > 0) {
                source->payload = std::malloc(fakeMedia.payloadBytes);
                if (source->payload) std::memset(source->payload, 1, fakeMedia.payloadBytes);
            }
            return source;
        }
    }
    return nullptr;
}

static void dummyFn() {}

VstIntPtr fakeHostCallback(AEffect*, int32_t opcode, int32_t index, VstIntPtr, void* ptr, float) {
    if (opcode == audioMasterNeedIdle) {
        ++fakeNeedIdleCalls;
        return 1;
    }
    if (opcode != kHostLookupOpcode || index != kHostLookupIndex || !ptr) return 0;
    std::string name = static_cast<const char*>(ptr);
    fakeLookups.push_back(name);
    for (const auto& m : fakeHostMissing)
        if (m == name) return 0;
    if (hostFunctionNamed(name.c_str()) == kCreateSource) return reinterpret_cast<VstIntPtr>(&createFake);
    return reinterpret_cast<VstIntPtr>(&dummyFn);
}

PluginInstance* createTestInstance() {
    fakeMedia = FakeMedia{};
    fakeHostMissing.clear();
    fakeLookups.clear();
    hostApi = HostApi{};
    AEffect* effect = pluginMain(fakeHostCallback);
    return effect ? instanceOf(effect) : nullptr;
}

void destroyTestInstance(PluginInstance* inst) {
    if (inst) destroyInstance(inst);
}

Item addItem(PluginInstance* inst, int q, const std::string& path) {
    return append(&inst->queues[q], newItem(path.c_str()));
}

std::vector<std::string> queueTexts(const PluginInstance* inst, int q) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count(&inst->queues[q]); ++i) out.push_back(get(&inst->queues[q], i));
    return out;
}

void addPlayableItems(PluginInstance* inst, int count, int normal, int64_t first, int64_t step) {
    for (int i = 0; i < count; ++i) {
        std::string path = "item" + std::to_string(i);
        // Ids start at 1. With first 100 and step 50, item2 gets id 3 and 200 frames.
        fakeMedia.files.push_back({path, i + 1, first + step * i});
        addItem(inst, i < normal ? 0 : 1, path);
    }
}
