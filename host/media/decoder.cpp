#include "host/media/decoder.h"

#include <cmath>
#include <cstring>

#include "host/media/wav_reader.h"

namespace {

// In the order files are tried: the formats with a signature first, MP3
// (frame sync or an ID3 tag) last.
// The versions the build linked (cmake/media-libs.cmake).
const DecoderFormat kFormats[] = {
    {"WAV (RIFF, BWF, RF64, Wave64) and AIFF (AIFF-C)", "wav;wave;bwf;rf64;bw64;w64;aif;aiff;aifc", "libsndfile " SEMBRO_VERSION_SNDFILE},
    {"FLAC", "flac", "libFLAC " SEMBRO_VERSION_FLAC ", libogg " SEMBRO_VERSION_OGG},
    {"Ogg Vorbis", "ogg;oga", "libvorbisfile " SEMBRO_VERSION_VORBISFILE ", libogg " SEMBRO_VERSION_OGG},
    {"Ogg Opus", "opus", "opusfile " SEMBRO_VERSION_OPUSFILE ", libopus " SEMBRO_VERSION_OPUS},
    {"MP3 (MPEG audio layers 1 to 3)", "mp3;mp2;mpa", "libmpg123 " SEMBRO_VERSION_MPG123},
};

const DecoderOps* const kDecoders[] = {&kWavDecoder, &kFlacDecoder, &kVorbisDecoder, &kOpusDecoder, &kMp3Decoder};

bool fail(std::string* whyNot, const char* reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

// The size of the ID3v2 tags at the start, with their headers: MP3 and FLAC
// files may carry them before their own first bytes.
uint64_t id3Length(MediaBytes* bytes) {
    uint64_t at = 0;
    for (int tags = 0; tags < 8; ++tags) {
        uint8_t h[10];
        if (readMediaBytes(bytes, at, h, 10) != 10 || std::memcmp(h, "ID3", 3) != 0) break;
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80) break;  // not synchsafe: not a tag
        uint64_t size = uint64_t(h[6]) << 21 | uint64_t(h[7]) << 14 | uint64_t(h[8]) << 7 | h[9];
        at += 10 + size + ((h[5] & 0x10) ? 10 : 0);
    }
    return at;
}

// Some frames decode from `frame` on.
bool decodesAt(const DecoderOps* ops, void* state, int64_t frame) {
    double probe[2 * 64];
    return ops->seek(state, frame) && ops->read(state, probe, 64) > 0;
}

// The end of the data of a stream whose header claims more than its bytes
// could hold: the first frame in (0, bound] from which nothing decodes,
// searched by halves. 0 when nothing decodes at all.
int64_t searchDataEnd(const DecoderOps* ops, void* state, int64_t bound) {
    if (!decodesAt(ops, state, 0)) return 0;
    int64_t good = 0, bad = bound;
    while (bad - good > 1) {
        int64_t mid = good + (bad - good) / 2;
        (decodesAt(ops, state, mid) ? good : bad) = mid;
    }
    return ops->seek(state, 0) ? bad : 0;
}

}  // namespace

const DecoderFormat* decoderFormats(int32_t* count) {
    *count = int32_t(sizeof kFormats / sizeof kFormats[0]);
    return kFormats;
}

bool openDecoder(MediaBytes* bytes, Decoder* decoder, std::string* whyNot) {
    bool quick = decoder->info.quick;
    *decoder = Decoder{};
    if (bytes->size == 0) {
        closeMediaBytes(bytes);
        return fail(whyNot, "an empty file");
    }
    uint64_t tags = id3Length(bytes);
    if (tags >= bytes->size) {
        closeMediaBytes(bytes);
        return fail(whyNot, "an ID3 tag that claims more than the file holds, and no audio");
    }
    uint8_t head[kSniffBytes];
    size_t n = readMediaBytes(bytes, tags, head, sizeof head);
    const DecoderOps* ops = nullptr;
    for (const DecoderOps* d : kDecoders)
        if (d->claims(head, n)) {
            ops = d;
            break;
        }
    if (!ops && tags > 0) ops = &kMp3Decoder;  // a tag, then no frame sync within the first bytes
    if (!ops) {
        closeMediaBytes(bytes);
        return fail(whyNot, "not a WAV, AIFF, FLAC, Ogg Vorbis, Ogg Opus or MP3 file");
    }
    DecoderInfo info;
    info.quick = quick;
    void* state = nullptr;
    if (!ops->open(bytes, &info, &state, whyNot)) return false;
    if (info.lengthUnknown && info.mostFrames > 0) {
        info.frames = searchDataEnd(ops, state, info.mostFrames);
    } else if (info.mostFrames > 0 && info.frames > info.mostFrames) {
        info.statedFrames = info.frames;
        info.frames = searchDataEnd(ops, state, info.mostFrames);
    }
    if (info.statedFrames > info.frames) info.truncated = true;
    if (info.frames <= 0) {
        ops->close(state);
        return fail(whyNot, "no audio frames");
    }
    decoder->ops = ops;
    decoder->state = state;
    decoder->info = info;
    if (!*decoder->info.format) decoder->info.format = ops->format;
    return true;
}

void closeDecoder(Decoder* decoder) {
    if (decoder->ops) decoder->ops->close(decoder->state);
    *decoder = Decoder{};
}

int64_t decodeFramesAt(Decoder* d, int64_t from, int64_t frames, double* stereo) {
    int64_t got = 0;
    if (d->position != from) d->position = d->ops->seek(d->state, from) ? from : -1;
    if (d->position == from) {
        while (got < frames) {
            int64_t n = d->ops->read(d->state, stereo + 2 * got, frames - got);
            if (n <= 0) break;
            got += n;
        }
        d->position = got == frames ? from + got : -1;  // short: the file ended or failed here
        d->ranOutAt = got == frames ? -1 : from + got;
    }
    std::memset(stereo + 2 * got, 0, size_t(frames - got) * 2 * sizeof(double));
    return got;
}

bool dataEndsAt(Decoder* d, int64_t ranOutAt) {
    d->position = -1;
    const int64_t later[] = {int64_t(d->info.rate) / 2, 4 * int64_t(d->info.rate), 30 * int64_t(d->info.rate)};
    for (int64_t step : later) {
        int64_t at = ranOutAt + step;
        if (at >= d->info.frames) break;
        if (decodesAt(d->ops, d->state, at)) return false;
    }
    return true;
}

double cleanSample(double v) {
    if (!std::isnormal(v)) return 0.0;  // NaN, infinities, subnormals and zero
    return v > kMaxFloatSample ? kMaxFloatSample : v < -kMaxFloatSample ? -kMaxFloatSample : v;
}

double cleanSample(float v) { return std::isnormal(v) ? cleanSample(double(v)) : 0.0; }

void floatsToStereo(const float* in, int64_t n, int32_t channels, int32_t left, int32_t right, double* out) {
    for (int64_t i = 0; i < n; ++i) {
        const float* frame = in + i * channels;
        out[2 * i] = cleanSample(frame[left]);
        out[2 * i + 1] = cleanSample(frame[right]);
    }
}
