// Plug-in DLLs that misbehave on purpose, for the loader's error paths:
// FAKE_NULL_MAIN builds one whose main refuses every host, otherwise one
// whose AEffect lacks the VST magic.
#include <cstring>

#include "shell/vst_abi.h"

extern "C" AEffect* fakeMain(HostCallback) {
#ifdef FAKE_NULL_MAIN
    return nullptr;
#else
    static AEffect effect;
    std::memset(&effect, 0, sizeof effect);
    effect.magic = 0x12345678;
    return &effect;
#endif
}
