// The ZELMOR host's services: functions fetched by name through the host
// callback, and the media-source objects it decodes files with.
#pragma once
#include <cstdint>
#include <cstring>

#include "shell/vst_abi.h"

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

struct HostApi {
    UntypedHostFn DB2SLIDER;
    UntypedHostFn SLIDER2DB;
    UntypedHostFn resolve_fn;
    UntypedHostFn relative_fn;
    CreateSourceFn PCM_Source_CreateFromFile;
    FilterListFn plugin_getFilterList;
    IniFileFn get_ini_file;
    UntypedHostFn GetMainHwnd;
    MediaExtensionFn IsMediaExtension;
};

// Lookup opcode and index that ask the callback for a function by name.
constexpr int32_t kHostLookupOpcode = (int32_t)0xdeadbeef;
constexpr int32_t kHostLookupIndex = (int32_t)0xdeadf00d;

extern HostApi hostApi;
extern HostCallback hostCallback;

// Asks the callback for the nine functions in their fixed order.
void lookupHostApi(HostCallback callback, HostApi* api);
bool hostApiHasRequired(const HostApi& api);
