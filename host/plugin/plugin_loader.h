// Loading a VST 2.4 plug-in DLL by path and making instances of it, with
// small conveniences over the dispatcher for what the host asks most.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "abi/vst_abi.h"

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();  // unloads the DLL; close every instance first
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // LoadLibrary and the "main" export. False, with a reason, for a missing
    // file, a file Windows cannot load, or a DLL without "main".
    bool load(const char* path, std::string* whyNot);

    // Calls main(callback), null callback included. Null, with a reason, when
    // main returns null or the AEffect does not carry the VST magic.
    AEffect* createInstance(HostCallback callback, std::string* whyNot);

    const std::string& path() const { return path_; }

private:
    void* module_ = nullptr;
    AEffect* (*main_)(HostCallback) = nullptr;
    std::string path_;
};

// From the next load on, the DLL's own import of GetTickCount answers `tick`
// instead of the clock: a plug-in that seeds its random generator from the
// tick count when it is made then plays the same rotation at every run.
// load() fails when the DLL does not import GetTickCount.
void fixPluginTickCount(uint32_t tick);

// Points the module's import of `function` (by name, from any DLL) at
// `replacement`. False when the module does not import it.
bool patchModuleImport(void* module, const char* function, void* replacement);

// effClose sent through here counts the instance as closed (contract_checks.h).
VstIntPtr dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f);

// A text the plug-in writes into a host buffer (names, labels, displays);
// the buffer is larger than any VST bound and always terminated.
std::string effectText(AEffect* effect, int32_t opcode, int32_t index = 0);

// effGetChunk copied out of the plug-in's buffer; empty when it gives none.
std::vector<uint8_t> getChunk(AEffect* effect);
void setChunk(AEffect* effect, const std::vector<uint8_t>& chunk);

// The four characters of a VST code, first character from the top byte.
std::string fourCharText(int32_t code);
