// WAV (RIFF, RF64, Wave64) as a decoder: the header from wav_reader.h, the
// frames read in steps of at most kRawBytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/media/decoder.h"
#include "host/media/wav_reader.h"

namespace {

// Together with kRawFrames this sets the step: frames of up to 16 bytes are read 16384 at a time,
// wider ones fewer.
constexpr size_t kRawBytes = 256 * 1024;
constexpr int64_t kRawFrames = 16384;  // the most the window asks for at once

struct WavDecoder {
    MediaBytes bytes;
    WavHeader header;
    uint8_t* raw = nullptr;
    int64_t rawFrames = 0;
    int64_t position = 0;
};

// The longest test reaches byte 11, hence the minimum of 12.
bool wavClaims(const uint8_t* h, size_t n) {
    if (n < 12) return false;
    bool riff = std::memcmp(h, "RIFF", 4) == 0 || std::memcmp(h, "RF64", 4) == 0 || std::memcmp(h, "BW64", 4) == 0;
    return (riff && std::memcmp(h + 8, "WAVE", 4) == 0) || std::memcmp(h, "riff\x2E\x91\xCF\x11", 8) == 0;
}

void wavClose(void* state) {
    WavDecoder* w = static_cast<WavDecoder*>(state);
    closeMediaBytes(&w->bytes);
    std::free(w->raw);
    delete w;
}

bool wavOpen(MediaBytes* bytes, DecoderInfo* info, void** state, std::string* whyNot) {
    WavHeader header;
    // readWavHeader is handed whyNot, so no reason is set here.
    if (!readWavHeader(bytes, &header, whyNot)) {
        closeMediaBytes(bytes);
        return false;
    }
    WavDecoder* w = new (std::nothrow) WavDecoder;
    if (w) {
        w->bytes = *bytes;
        w->header = header;
        // At 24 bytes a frame the byte limit wins, with 10922 frames. A file with no frames still
        // gets room for one, so malloc is not asked for zero bytes. blockAlign is a divisor here
        // and in wavRead and must not be 0.
        w->rawFrames = std::max<int64_t>(1, std::min({kRawFrames, int64_t(kRawBytes) / header.blockAlign, header.frames}));
        w->raw = static_cast<uint8_t*>(std::malloc(size_t(w->rawFrames) * size_t(header.blockAlign)));
    }
    *bytes = MediaBytes{};
    if (!w || !w->raw) {
        if (w) wavClose(w);
        if (whyNot) *whyNot = "out of memory";
        return false;
    }
    info->rate = header.rate;
    info->channels = header.channels;
    info->frames = header.frames;
    info->truncated = header.truncated;
    *state = w;
    return true;
}

// Returns at most rawFrames frames a call, so the caller has to ask again for the rest.
int64_t wavRead(void* state, double* stereo, int64_t frames) {
    WavDecoder* w = static_cast<WavDecoder*>(state);
    int64_t want = std::min({frames, w->rawFrames, w->header.frames - w->position});
    if (want <= 0) return 0;
    // Computed in 64 bits, since RF64 and Wave64 data can pass 4 GiB.
    uint64_t offset = w->header.dataOffset + uint64_t(w->position) * uint64_t(w->header.blockAlign);
    size_t got = readMediaBytes(&w->bytes, offset, w->raw, size_t(want) * size_t(w->header.blockAlign));
    // A short read counts only in whole frames: 10 bytes at 4 a frame give 2, and the position
    // moves by 2, so the next read starts on a frame boundary.
    int64_t whole = int64_t(got / size_t(w->header.blockAlign));
    decodeWavFrames(w->raw, whole, w->header, stereo);
    w->position += whole;
    return whole;
}

bool wavSeek(void* state, int64_t frame) {
    WavDecoder* w = static_cast<WavDecoder*>(state);
    // The end itself is a valid target; the next read then returns 0.
    if (frame < 0 || frame > w->header.frames) return false;
    w->position = frame;
    return true;
}

size_t wavHeldBytes(const void* state) {
    const WavDecoder* w = static_cast<const WavDecoder*>(state);
    return sizeof *w + size_t(w->rawFrames) * size_t(w->header.blockAlign);
}

}  // namespace

const DecoderOps kWavDecoder = {"WAV", wavClaims, wavOpen, wavRead, wavSeek, wavClose, wavHeldBytes};
