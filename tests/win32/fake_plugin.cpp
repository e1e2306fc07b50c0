// Plug-in DLLs that misbehave on purpose, for the loader's error paths:
// FAKE_NULL_MAIN builds one whose main refuses every host, FAKE_CRASH_MAIN
// one whose main crashes, otherwise one whose AEffect
// lacks the VST magic.
#include <cstring>

#include "abi/vst_abi.h"

extern "C" AEffect* fakeMain(HostCallback) {
#if defined(FAKE_NULL_MAIN)
    return nullptr;
#elif defined(FAKE_CRASH_MAIN)
    __builtin_trap();  // a write through null may not fault: Wine run as root can map page 0
#else
    static AEffect effect;
    std::memset(&effect, 0, sizeof effect);
    effect.magic = 0x12345678;
    return &effect;
#endif
}
