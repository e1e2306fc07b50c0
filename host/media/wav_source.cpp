/*
 * Opens WAV files or byte buffers as MediaSource objects that a plug-in reads by time and destroys
 * itself. Both kinds of opening meet in openSource, which reads the header, starts a WavStream and
 * wraps it; reads then go straight to that stream. Every operation first checks the source's
 * state, so that one kept as a tombstone answers with zeros and a report instead of using its
 * closed stream.
 */
#include "host/media/wav_source.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "host/media/media_file.h"
#include "host/media/wav_reader.h"
#include "host/media/wav_stream.h"

namespace {

std::atomic<int32_t> liveSources{0};
// Has two uses: it receives the reports, and its being set is what makes destroy keep tombstones.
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
    WavStream* stream = nullptr;
    int32_t fileChannels = 0;
    double rate = 0;
    SourceState state = SourceState::live;
    WavSource* nextTombstone = nullptr;

    void destroy() override;
    int32_t channelCount() override { return usable("channelCount after destroy") ? fileChannels : 0; }
    double nativeRate() override { return usable("nativeRate after destroy") ? rate : 0; }
    // 88200 frames at 44100 Hz give 2 seconds.
    double lengthSeconds() override {
        return usable("lengthSeconds after destroy") ? double(wavStreamFrames(stream)) / rate : 0;
    }
    void readBlock(SourceBlock* block) override;

private:
    // False, and the breach reported, once the source is destroyed.
    bool usable(const char* breach) { return state == SourceState::live || reportMisuse(breach); }
};

// Closes the stream at once in both modes; what differs is whether the object itself survives.
// Without a handler it is deleted here, so the state check protects later calls only while
// watching is on.
void WavSource::destroy() {
    if (!usable("destroy twice")) return;
    closeWavStream(stream);
    stream = nullptr;
    state = SourceState::destroyed;
    liveSources.fetch_sub(1);
    if (!misuseHandler.load()) {
        delete this;
        return;
    }
    // The list is linked through the sources themselves, so making a tombstone allocates nothing.
    std::lock_guard<std::mutex> hold(tombstoneLock);
    nextTombstone = tombstones;
    tombstones = this;
}

void WavSource::readBlock(SourceBlock* block) {
    if (!block) {
        reportMisuse("readBlock with a null block");
        return;
    }
    // Cleared before the remaining checks, so a refused read reports zero frames rather than a
    // stale count.
    block->framesDone = 0;
    if (!usable("readBlock after destroy")) return;
    if (block->channels != 2) {
        reportMisuse("readBlock with channels other than 2");
        return;
    }
    block->framesDone = readWavStream(stream, block->startSeconds, block->rate, block->samples, block->framesWanted);
}

bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

// Closes bytes itself when the header is refused or the source cannot be allocated. From the call
// to openWavStream on, it no longer closes them, whether that call succeeds or not.
MediaSource* openSource(MediaBytes* bytes, ReadsMayWaitFn readsMayWait, std::string* whyNot) {
    WavHeader header;
    if (!readWavHeader(bytes, &header, whyNot)) {
        closeMediaBytes(bytes);
        return nullptr;
    }
    WavSource* source = new (std::nothrow) WavSource;
    if (!source) {
        closeMediaBytes(bytes);
        fail(whyNot, "out of memory");
        return nullptr;
    }
    source->stream = openWavStream(bytes, header, readsMayWait, whyNot);
    if (!source->stream) {
        // Deleted directly rather than through destroy, which would lower liveSources for a source
        // that was never counted.
        delete source;
        return nullptr;
    }
    source->fileChannels = header.channels;
    source->rate = header.rate;
    liveSources.fetch_add(1);
    return source;
}

}  // namespace

MediaSource* openWavSourceFromBytes(const uint8_t* bytes, size_t size, std::string* whyNot) {
    // A null pointer with size 0 passes this check and is left for the header reading to judge.
    if (!bytes && size) {
        fail(whyNot, "no bytes");
        return nullptr;
    }
    MediaBytes memory;
    if (!openMediaMemory(bytes, size, &memory)) {
        fail(whyNot, "out of memory");
        return nullptr;
    }
    return openSource(&memory, nullptr, whyNot);
}

MediaSource* openWavSource(const char* path, std::string* whyNot) { return openWavSource(path, nullptr, whyNot); }

MediaSource* openWavSource(const char* path, ReadsMayWaitFn readsMayWait, std::string* whyNot) {
    if (!path || !*path) {
        fail(whyNot, "empty path");
        return nullptr;
    }
    MediaBytes file;
    if (!openMediaFile(path, &file, whyNot)) return nullptr;
    return openSource(&file, readsMayWait, whyNot);
}

// Closes the file whether or not the header was accepted, so nothing stays open after a probe.
bool probeWavFile(const char* path, WavHeader* header, std::string* whyNot) {
    if (!path || !*path) return fail(whyNot, "empty path");
    MediaBytes file;
    if (!openMediaFile(path, &file, whyNot)) return false;
    bool ok = readWavHeader(&file, header, whyNot);
    closeMediaBytes(&file);
    return ok;
}

bool isPlayableExtension(const char* extension) {
    if (!extension) return false;
    // Room for five characters and the terminator, which the zero fill provides.
    char lower[6] = {};
    size_t n = 0;
    // The cast matters because std::tolower is undefined for negative char values.
    for (; extension[n] && n < sizeof lower - 1; ++n) lower[n] = char(std::tolower((unsigned char)extension[n]));
    // Characters left over mean the extension is too long: "waveform" stops after "wavef" and is
    // refused.
    if (extension[n]) return false;
    return std::strcmp(lower, "wav") == 0 || std::strcmp(lower, "wave") == 0;
}

int32_t liveWavSourceCount() { return liveSources.load(); }

void watchWavSources(SourceMisuseFn onMisuse) { misuseHandler.store(onMisuse); }

void releaseWavTombstones() {
    // Holds the lock for the whole walk, so a destroy on another thread cannot add to the list
    // meanwhile.
    std::lock_guard<std::mutex> hold(tombstoneLock);
    while (tombstones) {
        // The link is read before the delete, because it lives inside the object being freed.
        WavSource* next = tombstones->nextTombstone;
        delete tombstones;
        tombstones = next;
    }
}
