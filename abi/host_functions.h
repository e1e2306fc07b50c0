// The ZELMOR host's services as both sides of the boundary see them: the
// nine functions a plug-in asks for by name through the host callback, and
// the media-source objects the host decodes files with.
#pragma once
#include <cstdint>
#include <cstring>

#include "abi/vst_abi.h"

// Read request handed to MediaSource::readBlock; 64 bytes on 32-bit.
struct SourceBlock {
    double startSeconds;  // media time where the block starts
    double rate;          // sample rate wanted
    int32_t channels;     // always 2
    int32_t framesWanted;
    double* samples;      // framesWanted x 2 interleaved doubles
    int32_t framesDone;   // written by the source
    uint8_t reserved[64 - 28 - sizeof(double*)];
};

static_assert(sizeof(SourceBlock) == 64, "SourceBlock is 64 bytes");

// A request for `frames` stereo frames from `startSeconds` on, every other
// byte 0, as the render sets one up for each read.
inline SourceBlock stereoRequest(double startSeconds, double rate, int32_t frames, double* samples) {
    SourceBlock b;
    std::memset(&b, 0, sizeof b);
    b.startSeconds = startSeconds;
    b.rate = rate;
    b.channels = 2;
    b.framesWanted = frames;
    b.samples = samples;
    return b;
}
#if UINTPTR_MAX == 0xffffffffu
static_assert(__builtin_offsetof(SourceBlock, samples) == 24, "samples at 24");
static_assert(__builtin_offsetof(SourceBlock, framesDone) == 28, "framesDone at 28");
#endif

// A host-owned decoder; the operations stand in the order of the host's
// operation table, so no destructor or other virtual may be added.
class MediaSource {
public:
    virtual void destroy() = 0;
    virtual int32_t channelCount() = 0;
    virtual double nativeRate() = 0;
    virtual double lengthSeconds() = 0;
    virtual void readBlock(SourceBlock* block) = 0;

protected:
    ~MediaSource() = default;
};

using CreateSourceFn = MediaSource* (*)(const char* path);
using FilterListFn = const char* (*)();
using IniFileFn = const char* (*)();
using MediaExtensionFn = uint8_t (*)(const char* extension, bool wantOthers);  // low byte non-zero: playable
using UntypedHostFn = void*;

// The functions in the order the plug-in asks for them.
enum HostFunction : int {
    kDb2Slider,
    kSlider2Db,
    kResolveFn,
    kRelativeFn,
    kCreateSource,
    kFilterList,
    kIniFile,
    kMainWindow,
    kIsMediaExtension,
    kHostFunctionCount
};

// Their names, the keys of the lookup.
inline constexpr const char* kHostFunctionNames[kHostFunctionCount] = {
    "DB2SLIDER",            "SLIDER2DB",    "resolve_fn",  "relative_fn",      "PCM_Source_CreateFromFile",
    "plugin_getFilterList", "get_ini_file", "GetMainHwnd", "IsMediaExtension",
};

// The function a lookup names, or kHostFunctionCount for a name no host
// offers (or none).
inline HostFunction hostFunctionNamed(const char* name) {
    if (!name) return kHostFunctionCount;
    int i = 0;
    while (i < kHostFunctionCount && std::strcmp(name, kHostFunctionNames[i]) != 0) ++i;
    return static_cast<HostFunction>(i);
}

// Without these a host gets no instance; the others are optional.
inline constexpr HostFunction kRequiredHostFunctions[] = {kDb2Slider, kSlider2Db, kCreateSource};

// Lookup opcode and index that ask the callback for a function by name.
constexpr int32_t kHostLookupOpcode = (int32_t)0xdeadbeef;
constexpr int32_t kHostLookupIndex = (int32_t)0xdeadf00d;

// The functions as a plug-in holds them once looked up; null where the host
// has none.
struct HostApi {
    UntypedHostFn db2Slider;
    UntypedHostFn slider2Db;
    UntypedHostFn resolveFn;
    UntypedHostFn relativeFn;
    CreateSourceFn createSource;
    FilterListFn filterList;
    IniFileFn iniFile;
    UntypedHostFn mainWindow;
    MediaExtensionFn isMediaExtension;
};
