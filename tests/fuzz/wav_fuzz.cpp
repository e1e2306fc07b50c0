// The stand-in host's WAV reader on arbitrary bytes: every input gives a
// source or null; a source answers sane properties, reads at its own rate
// exactly what the decoder made of the file, and at other rates writes only
// finite samples inside the block.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/media/wav_reader.h"
#include "host/media/media_source.h"

namespace {

constexpr int32_t kFrames = 16;
constexpr int32_t kGuard = 8;
constexpr double kSentinel = 12345.678;

#define CHECK(condition)                                                          \
    do {                                                                          \
        if (!(condition)) {                                                       \
            std::fprintf(stderr, "fuzz_wav: %s fails (line %d)\n", #condition, __LINE__); \
            std::abort();                                                         \
        }                                                                         \
    } while (0)

void readAndCheck(MediaSource* source, const StereoClip& clip, double start, double rate, int32_t frames) {
    double samples[2 * (kFrames + kGuard)];
    for (double& v : samples) v = kSentinel;
    SourceBlock block = stereoRequest(start, rate, frames, samples);
    source->readBlock(&block);
    CHECK(block.framesDone >= 0 && block.framesDone <= frames);
    for (int32_t i = 2 * frames; i < 2 * (kFrames + kGuard); ++i) CHECK(samples[i] == kSentinel);
    for (int32_t i = 0; i < 2 * block.framesDone; ++i) CHECK(std::isfinite(samples[i]) && std::fabs(samples[i]) < 100);
    if (rate != clip.rate || block.framesDone == 0) return;
    int64_t first = std::llround(start * rate);
    for (int32_t j = 0; j < block.framesDone; ++j) {
        CHECK(samples[2 * j] == clip.left[first + j]);
        CHECK(samples[2 * j + 1] == clip.right[first + j]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StereoClip clip;
    bool decoded = decodeWav(data, size, &clip, nullptr);
    MediaSource* source = openMediaSourceFromBytes(data, size, nullptr);
    // Sources also open the other formats, and refuse a file without frames.
    CHECK(!decoded || clip.frames == 0 || source != nullptr);
    if (!source) {
        releaseClip(&clip);
        return 0;
    }
    if (!decoded) clip.rate = 0;  // another format: nothing to compare with
    CHECK(source->channelCount() >= 1 && source->channelCount() <= kMaxWavChannels);
    CHECK(source->nativeRate() >= 1 && source->nativeRate() <= kMaxWavRate);
    double length = source->lengthSeconds();
    CHECK(std::isfinite(length) && length >= 0);
    CHECK(uint64_t(clip.frames) * uint64_t(source->channelCount()) <= size);
    // Few frames at other rates: a hostile rate makes each one cost up to 2049 taps.
    for (double rate : {clip.rate ? double(clip.rate) : source->nativeRate(), 44100.0, 8000.0, 192000.0}) {
        int32_t frames = rate == clip.rate ? kFrames : 3;
        for (double start : {0.0, length / 2, length - 2 / rate, length})
            readAndCheck(source, clip, start, rate, frames);
    }
    source->destroy();
    releaseClip(&clip);
    return 0;
}
