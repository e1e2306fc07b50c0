// Ogg Opus through opusfile, always at 48 kHz. Seeking is exact to the frame
// (the library decodes the pre-roll before the target). Chained streams
// play one after another; the channel count may change between them.
#include <opusfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/media/decoder.h"
#include "host/media/decoder_io.h"

namespace {

constexpr int32_t kPacketFrames = 5760;  // 120 ms at 48 kHz, the longest packet
constexpr int32_t kMaxChannels = 8;      // more play their first two, read in smaller steps

struct OpusDecoder {
    MediaCursor cursor;
    OggOpusFile* file = nullptr;
    float* scratch = nullptr;
    DecoderInfo info;
};

bool opusClaims(const uint8_t* h, size_t n) {
    return n >= 36 && std::memcmp(h, "OggS", 4) == 0 && std::memcmp(h + 28, "OpusHead", 8) == 0;
}

int readBytes(void* data, unsigned char* out, int n) {
    return n <= 0 ? 0 : int(cursorRead(&static_cast<OpusDecoder*>(data)->cursor, out, size_t(n)));
}

int seekBytes(void* data, opus_int64 offset, int whence) {
    return cursorSeek(&static_cast<OpusDecoder*>(data)->cursor, offset, whence) ? 0 : -1;
}

opus_int64 tellBytes(void* data) { return static_cast<opus_int64>(static_cast<OpusDecoder*>(data)->cursor.position); }

int32_t rightChannel(int32_t channels) { return channels == 1 ? 0 : (channels == 3 || channels >= 5) ? 2 : 1; }

void opusClose(void* state) {
    OpusDecoder* o = static_cast<OpusDecoder*>(state);
    if (o->file) op_free(o->file);
    closeMediaBytes(&o->cursor.bytes);
    std::free(o->scratch);
    delete o;
}

bool opusOpen(MediaBytes* bytes, DecoderInfo* info, void** state, std::string* whyNot) {
    OpusDecoder* o = new (std::nothrow) OpusDecoder;
    if (!o) {
        closeMediaBytes(bytes);
        if (whyNot) *whyNot = "out of memory";
        return false;
    }
    o->cursor.bytes = *bytes;
    *bytes = MediaBytes{};
    OpusFileCallbacks callbacks = {readBytes, seekBytes, tellBytes, nullptr};
    o->scratch = static_cast<float*>(std::malloc(sizeof(float) * kPacketFrames * kMaxChannels));
    int error = 0;
    const char* why = nullptr;
    if (!o->scratch)
        why = "out of memory";
    else if (!(o->file = op_open_callbacks(o, &callbacks, nullptr, 0, &error)))
        why = "Ogg Opus headers do not decode";
    else if (!op_seekable(o->file) || op_pcm_total(o->file, -1) < 0)
        why = "Ogg Opus file whose length cannot be read";
    if (why) {
        opusClose(o);
        if (whyNot) *whyNot = why;
        return false;
    }
    o->info.rate = 48000;
    o->info.channels = op_channel_count(o->file, 0);
    o->info.frames = op_pcm_total(o->file, -1);
    o->info.mostFrames = int64_t(o->cursor.bytes.size) * kPacketFrames;  // a byte per packet at least
    *info = o->info;
    *state = o;
    return true;
}

int64_t opusRead(void* state, double* stereo, int64_t frames) {
    OpusDecoder* o = static_cast<OpusDecoder*>(state);
    for (int holes = 0; holes < 16; ++holes) {
        int link = 0;
        // The library gives as many frames as fit: ask for no more than wanted.
        int current = std::clamp(op_channel_count(o->file, -1), 1, kMaxChannels);
        int want = int(std::min<int64_t>(frames, kPacketFrames)) * current;
        int n = op_read_float(o->file, o->scratch, want, &link);
        if (n == OP_HOLE) continue;  // a gap in the stream: what follows still plays
        if (n <= 0) return 0;
        int32_t channels = op_channel_count(o->file, link);
        n = std::min<int>(n, int(frames));
        floatsToStereo(o->scratch, n, channels, 0, rightChannel(channels), stereo);
        return n;
    }
    return 0;
}

bool opusSeek(void* state, int64_t frame) { return op_pcm_seek(static_cast<OpusDecoder*>(state)->file, frame) == 0; }

size_t opusHeldBytes(const void*) { return sizeof(OpusDecoder) + sizeof(float) * kPacketFrames * kMaxChannels + 64 * 1024; }

}  // namespace

const DecoderOps kOpusDecoder = {"Ogg Opus", opusClaims, opusOpen, opusRead, opusSeek, opusClose, opusHeldBytes};
