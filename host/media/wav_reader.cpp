/*
 * Turns a whole WAV or AIFF buffer into a clip by driving kWavDecoder through its claims, open,
 * read and close calls. Sound arrives as interleaved pairs of doubles and is split into the clip's
 * left and right arrays.
 */
#include "host/media/wav_reader.h"

#include <vector>

#include "host/media/decoder.h"
#include "host/media/media_file.h"

namespace {

bool fail(std::string* whyNot, const char* reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

}  // namespace

bool decodeWav(const uint8_t* bytes, size_t size, StereoClip* clip, std::string* whyNot) {
    releaseClip(clip);
    *clip = StereoClip{};
    if (!bytes && size) return fail(whyNot, "no bytes");
    // The sniff buffer is zero-filled, and the length passed with it says how many bytes are real.
    uint8_t head[kSniffBytes] = {};
    for (size_t i = 0; i < size && i < kSniffBytes; ++i) head[i] = bytes[i];
    if (!kWavDecoder.claims(head, size < kSniffBytes ? size : kSniffBytes))
        return fail(whyNot, "not a WAV or AIFF file");
    MediaBytes view;
    if (!openMediaMemory(bytes, size, &view)) return fail(whyNot, "out of memory");
    DecoderInfo info;
    void* state = nullptr;
    if (!kWavDecoder.open(&view, &info, &state, whyNot)) return false;
    // Once open has succeeded, failures go through ok instead of returning, so that close still
    // runs.
    bool ok = info.frames <= kMaxClipFrames || fail(whyNot, "longer than 2^26 frames");
    ok = ok && (info.frames == 0 || allocateClip(clip, info.frames, info.channels == 1) || fail(whyNot, "out of memory"));
    std::vector<double> stereo(ok ? 2 * 4096 : 0);
    int64_t got = 0;
    while (ok && got < info.frames) {
        // A clip of 10000 frames asks for 4096, 4096 and then 1808, so the stereo buffer cannot
        // overflow.
        int64_t n = kWavDecoder.read(state, stereo.data(), info.frames - got < 4096 ? info.frames - got : 4096);
        if (n <= 0) break;
        for (int64_t i = 0; i < n; ++i) {
            clip->left[got + i] = stereo[2 * i];
            // For a mono file only left is filled, matching the mono flag given to allocateClip.
            if (info.channels != 1) clip->right[got + i] = stereo[2 * i + 1];
        }
        got += n;
    }
    kWavDecoder.close(state);
    if (!ok) {
        releaseClip(clip);
        *clip = StereoClip{};
        return false;
    }
    // A file that holds fewer frames than its header says keeps those.
    clip->frames = got;
    clip->rate = info.rate;
    clip->fileChannels = info.channels;
    clip->truncated = info.truncated || got < info.frames;
    return true;
}
