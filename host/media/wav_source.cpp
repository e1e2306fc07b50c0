#include "host/media/wav_source.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "host/media/resampler.h"
#include "host/media/wav_reader.h"

namespace {

constexpr long kMaxFileBytes = 1L << 30;

std::atomic<int32_t> liveSources{0};
std::atomic<SourceMisuseFn> misuseHandler{nullptr};

class WavSource;
std::mutex tombstoneLock;  // destroy and the final release only, never readBlock
WavSource* tombstones = nullptr;

enum class SourceState : uint32_t { live = 0x4C495645, destroyed = 0xDEADD00D };

bool reportMisuse(const char* what) {
    SourceMisuseFn handler = misuseHandler.load();
    if (handler) handler(what);
    return false;
}

class WavSource final : public MediaSource {
public:
    StereoClip clip;
    SourceState state = SourceState::live;
    WavSource* nextTombstone = nullptr;

    void destroy() override;
    int32_t channelCount() override { return usable("channelCount after destroy") ? clip.fileChannels : 0; }
    double nativeRate() override { return usable("nativeRate after destroy") ? clip.rate : 0; }
    double lengthSeconds() override { return usable("lengthSeconds after destroy") ? double(clip.frames) / clip.rate : 0; }
    void readBlock(SourceBlock* block) override;

private:
    // False, and the breach reported, once the source is destroyed.
    bool usable(const char* breach) { return state == SourceState::live || reportMisuse(breach); }
};

void WavSource::destroy() {
    if (!usable("destroy twice")) return;
    releaseClip(&clip);
    state = SourceState::destroyed;
    liveSources.fetch_sub(1);
    if (!misuseHandler.load()) {
        delete this;
        return;
    }
    std::lock_guard<std::mutex> hold(tombstoneLock);
    nextTombstone = tombstones;
    tombstones = this;
}

void WavSource::readBlock(SourceBlock* block) {
    if (!block) {
        reportMisuse("readBlock with a null block");
        return;
    }
    block->framesDone = 0;
    if (!usable("readBlock after destroy")) return;
    if (block->channels != 2) {
        reportMisuse("readBlock with channels other than 2");
        return;
    }
    block->framesDone = readResampled(clip, block->startSeconds, block->rate, block->samples, block->framesWanted);
}

bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

// The whole file into a malloc'd block; the caller frees it.
bool readWholeFile(const char* path, uint8_t** bytes, size_t* size, std::string* whyNot) {
    *bytes = nullptr;
    *size = 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return fail(whyNot, std::string("cannot open: ") + std::strerror(errno));
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    bool ok = length >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (!ok) fail(whyNot, "cannot read: not a seekable file");
    if (ok && length > kMaxFileBytes) ok = fail(whyNot, "file larger than 1 GiB");
    if (ok) *bytes = static_cast<uint8_t*>(std::malloc(length > 0 ? size_t(length) : 1));
    if (ok && !*bytes) ok = fail(whyNot, "out of memory");
    if (ok && std::fread(*bytes, 1, size_t(length), f) != size_t(length)) ok = fail(whyNot, "cannot read the file");
    std::fclose(f);
    if (!ok) {
        std::free(*bytes);
        *bytes = nullptr;
        return false;
    }
    *size = size_t(length);
    return true;
}

}  // namespace

MediaSource* openWavSourceFromBytes(const uint8_t* bytes, size_t size, std::string* whyNot) {
    WavSource* source = new (std::nothrow) WavSource;
    if (!source) {
        fail(whyNot, "out of memory");
        return nullptr;
    }
    if (!decodeWav(bytes, size, &source->clip, whyNot)) {
        delete source;
        return nullptr;
    }
    liveSources.fetch_add(1);
    return source;
}

MediaSource* openWavSource(const char* path, std::string* whyNot) {
    if (!path || !*path) {
        fail(whyNot, "empty path");
        return nullptr;
    }
    uint8_t* bytes;
    size_t size;
    if (!readWholeFile(path, &bytes, &size, whyNot)) return nullptr;
    MediaSource* source = openWavSourceFromBytes(bytes, size, whyNot);
    std::free(bytes);
    return source;
}

bool isPlayableExtension(const char* extension) {
    if (!extension) return false;
    char lower[6] = {};
    size_t n = 0;
    for (; extension[n] && n < sizeof lower - 1; ++n) lower[n] = char(std::tolower((unsigned char)extension[n]));
    if (extension[n]) return false;
    return std::strcmp(lower, "wav") == 0 || std::strcmp(lower, "wave") == 0;
}

int32_t liveWavSourceCount() { return liveSources.load(); }

void watchWavSources(SourceMisuseFn onMisuse) { misuseHandler.store(onMisuse); }

void releaseWavTombstones() {
    std::lock_guard<std::mutex> hold(tombstoneLock);
    while (tombstones) {
        WavSource* next = tombstones->nextTombstone;
        delete tombstones;
        tombstones = next;
    }
}
