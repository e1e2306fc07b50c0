// Any bytes load as a state chunk; what is then saved loads back into a
// fresh instance and saves to the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/instance.h"
#include "shell/state_chunk.h"

static PluginInstance* freshInstance() {
    PluginInstance* inst = static_cast<PluginInstance*>(std::malloc(sizeof(PluginInstance)));
    initInstance(inst);
    return inst;
}

static std::vector<uint8_t> save(PluginInstance* inst) {
    void* chunk = nullptr;
    int32_t n = buildStateChunk(inst, &chunk);
    const uint8_t* bytes = static_cast<const uint8_t*>(chunk);
    return std::vector<uint8_t>(bytes, bytes + n);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PluginInstance* first = freshInstance();
    loadStateChunk(first, data, static_cast<VstIntPtr>(size));
    std::vector<uint8_t> c1 = save(first);
    PluginInstance* second = freshInstance();
    loadStateChunk(second, c1.data(), static_cast<VstIntPtr>(c1.size()));
    std::vector<uint8_t> c2 = save(second);
    if (c1 != c2) std::abort();
    destroyInstance(first);
    destroyInstance(second);
    return 0;
}
