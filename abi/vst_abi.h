// The VST 2.4 binary interface as the host and plug-in exchange it: the
// AEffect record, the callback and procedure types and the opcodes we use.
// Written from the published binary layout; cdecl on i686.
#pragma once
#include <cstdint>

struct AEffect;

using VstIntPtr = intptr_t;
using HostCallback = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);
using DispatcherProc = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);

// Both sides reach these fields by offset, so their order and widths are fixed. Pointers and
// VstIntPtr grow with the platform, which is why the size is asserted for 32-bit builds only.
struct AEffect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process;
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    VstIntPtr reserved1;
    VstIntPtr reserved2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    // Pads the record: on 32-bit the fields before it take 88 bytes, and these 56 bring it to 144.
    char future[56];
};

#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(AEffect) == 144, "AEffect must match the 32-bit VST 2.4 layout");
#endif

constexpr int32_t kEffectMagic = 0x56737450;  // "VstP"
// Flag values are single bits, to be joined with OR: 16 and 32 together make 48.
constexpr int32_t effFlagsCanReplacing = 16;
constexpr int32_t effFlagsProgramChunks = 32;
constexpr int32_t kPlugCategEffect = 1;

// Packs four characters with the first in the highest byte, so "VstP" gives 0x56737450. The
// parameter has five elements because the literal carries its NUL. Going through uint8_t keeps a
// character above 127 from spreading sign bits over its neighbours.
constexpr int32_t fourCharCode(const char (&c)[5]) {
    return (int32_t)(((uint32_t)(uint8_t)c[0] << 24) | ((uint32_t)(uint8_t)c[1] << 16) | ((uint32_t)(uint8_t)c[2] << 8) |
                     (uint32_t)(uint8_t)c[3]);
}

// Requests from host to plug-in, passed to the dispatcher. The numbers belong to the interface and
// must not be renumbered to close the gaps.
enum EffectOpcode : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effGetPlugCategory = 35,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effVendorSpecific = 50,
    effCanDo = 51,
    effIdle = 53,
};

// Requests in the other direction, through HostCallback. The numbering is separate: 14 here is
// audioMasterNeedIdle, while the dispatcher takes 14 as effEditOpen.
enum HostOpcode : int32_t {
    audioMasterAutomate = 0,
    audioMasterNeedIdle = 14,
};
