#include "host/media/wav_reader.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

// The tail that every standard subformat GUID shares after its two-byte tag.
const uint8_t kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct WavFormat {
    uint16_t tag = 0;  // kTagPcm or kTagFloat once resolved
    int32_t channels = 0;
    uint32_t rate = 0;
    int32_t blockAlign = 0;
    int32_t bits = 0;
};

struct Span {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    bool clipped = false;  // the chunk's declared size ran past the end
};

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool fail(std::string* whyNot, const char* reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

bool resolveExtensible(Span fmt, WavFormat* format, std::string* whyNot) {
    if (fmt.size < 40) return fail(whyNot, "extensible fmt chunk shorter than 40 bytes");
    if (le16(fmt.data + 16) < 22) return fail(whyNot, "extensible fmt extension shorter than 22 bytes");
    int32_t validBits = le16(fmt.data + 18);
    if (validBits > format->bits) return fail(whyNot, "more valid bits than bits per sample");
    const uint8_t* guid = fmt.data + 24;
    if (std::memcmp(guid + 2, kSubformatTail, sizeof kSubformatTail) != 0)
        return fail(whyNot, "unknown extensible subformat");
    format->tag = le16(guid);
    return true;
}

bool parseFormat(Span fmt, WavFormat* format, std::string* whyNot) {
    if (fmt.size < 16) return fail(whyNot, "fmt chunk shorter than 16 bytes");
    format->tag = le16(fmt.data);
    format->channels = le16(fmt.data + 2);
    format->rate = le32(fmt.data + 4);
    format->blockAlign = le16(fmt.data + 12);
    format->bits = le16(fmt.data + 14);
    if (format->tag == kTagExtensible && !resolveExtensible(fmt, format, whyNot)) return false;
    if (format->tag != kTagPcm && format->tag != kTagFloat) return fail(whyNot, "not PCM or float samples");
    if (format->channels == 0) return fail(whyNot, "zero channels");
    if (format->channels > kMaxWavChannels) return fail(whyNot, "more than 64 channels");
    if (format->rate == 0) return fail(whyNot, "zero sample rate");
    if (format->rate > kMaxWavRate) return fail(whyNot, "sample rate above 1,000,000");
    bool pcmBits = format->bits == 8 || format->bits == 16 || format->bits == 24 || format->bits == 32;
    bool floatBits = format->bits == 32 || format->bits == 64;
    if (format->tag == kTagPcm ? !pcmBits : !floatBits) return fail(whyNot, "unsupported bits per sample");
    // The byte rate is not checked: nothing here needs it and writers often get it wrong.
    if (format->blockAlign != format->channels * format->bits / 8)
        return fail(whyNot, "block align does not match channels and bits");
    return true;
}

// Finds the fmt and data chunks. The data chunk may run past the end.
bool findChunks(const uint8_t* bytes, size_t size, Span* fmt, Span* data, std::string* whyNot) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return fail(whyNot, "not a RIFF/WAVE file");
    uint64_t riffEnd = 8 + uint64_t(le32(bytes + 4));
    if (riffEnd < 12) return fail(whyNot, "RIFF size too small");
    uint64_t end = riffEnd < size ? riffEnd : size;
    uint64_t pos = 12;
    while (pos + 8 <= end) {
        const uint8_t* header = bytes + pos;
        uint64_t chunkSize = le32(header + 4);
        uint64_t body = pos + 8;
        uint64_t available = end - body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (fmt->data) return fail(whyNot, "two fmt chunks");
            if (chunkSize > available) return fail(whyNot, "fmt chunk runs past the end");
            *fmt = Span{bytes + body, chunkSize};
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (data->data) return fail(whyNot, "two data chunks");
            *data = Span{bytes + body, chunkSize < available ? chunkSize : available, chunkSize > available};
        }
        // Chunks are padded to an even size.
        pos = body + chunkSize + (chunkSize & 1);
    }
    if (!fmt->data) return fail(whyNot, "no fmt chunk");
    if (!data->data) return fail(whyNot, "no data chunk");
    return true;
}

// Floats may go over full scale, but not without bound, so that no file
// can overflow the plug-in's float outputs.
double boundedFloat(double v) {
    if (!std::isfinite(v)) return 0.0;
    return v > kMaxFloatSample ? kMaxFloatSample : v < -kMaxFloatSample ? -kMaxFloatSample : v;
}

double decodeSample(const uint8_t* p, const WavFormat& format) {
    if (format.tag == kTagFloat) {
        if (format.bits == 32) {
            uint32_t u = le32(p);
            float f;
            std::memcpy(&f, &u, 4);
            return boundedFloat(f);
        }
        uint64_t u = uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
        double d;
        std::memcpy(&d, &u, 8);
        return boundedFloat(d);
    }
    switch (format.bits) {
        case 8: return (int32_t(p[0]) - 128) / 128.0;
        case 16: return int16_t(le16(p)) / 32768.0;
        case 24: return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) / 2147483648.0;
        default: return int32_t(le32(p)) / 2147483648.0;
    }
}

void decodeFrames(Span data, const WavFormat& format, StereoClip* clip) {
    int32_t bytesPerSample = format.bits / 8;
    bool mono = format.channels == 1;
    for (int64_t i = 0; i < clip->frames; ++i) {
        const uint8_t* frame = data.data + i * format.blockAlign;
        clip->left[i] = decodeSample(frame, format);
        if (!mono) clip->right[i] = decodeSample(frame + bytesPerSample, format);
    }
}

}  // namespace

bool decodeWav(const uint8_t* bytes, size_t size, StereoClip* clip, std::string* whyNot) {
    releaseClip(clip);
    *clip = StereoClip{};
    Span fmt, data;
    WavFormat format;
    if (!bytes && size) return fail(whyNot, "no bytes");
    if (!findChunks(bytes, size, &fmt, &data, whyNot)) return false;
    if (!parseFormat(fmt, &format, whyNot)) return false;
    int64_t frames = int64_t(data.size / uint64_t(format.blockAlign));
    if (frames > kMaxClipFrames) return fail(whyNot, "longer than 2^26 frames");
    if (!allocateClip(clip, frames, format.channels == 1)) return fail(whyNot, "out of memory");
    clip->rate = format.rate;
    clip->fileChannels = format.channels;
    // Clipped by the file's end, or ending inside a frame: whole frames are kept.
    clip->truncated = data.clipped || data.size % uint64_t(format.blockAlign) != 0;
    decodeFrames(data, format, clip);
    return true;
}
