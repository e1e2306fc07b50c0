/*
 * Parses WAVE containers and turns their samples into doubles, with integer formats scaled to the
 * range from -1 up to just under 1. readWavHeader walks the chunk headers, checks the format and
 * fills a WavHeader without touching the samples. That header then drives decodeSample, either
 * through decodeWavFrames for raw blocks that a caller has read or through decodeWav for a whole
 * file in memory. Channels past the second are skipped, and a mono channel serves both sides. The
 * decoders check nothing again, so they depend on the limits that parseFormat enforces.
 */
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

// Where a chunk's body lies, past its header. For a clipped data chunk, size is what is really
// there, not what was declared.
struct Span {
    uint64_t offset = 0;
    uint64_t size = 0;
    bool found = false;
    bool clipped = false;  // the chunk's declared size ran past the end
};

// Built byte by byte, so neither the alignment of p nor the machine's byte order matters.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool fail(std::string* whyNot, const char* reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

bool resolveExtensible(const uint8_t* fmt, uint64_t size, WavHeader* format, std::string* whyNot) {
    if (size < 40) return fail(whyNot, "extensible fmt chunk shorter than 40 bytes");
    if (le16(fmt + 16) < 22) return fail(whyNot, "extensible fmt extension shorter than 22 bytes");
    // Valid bits are only checked against the container and then dropped. With 24 valid bits in
    // 32, bits stays 32 and the whole word is decoded, which fits because valid bits sit at the
    // top.
    int32_t validBits = le16(fmt + 18);
    if (validBits > format->bits) return fail(whyNot, "more valid bits than bits per sample");
    const uint8_t* guid = fmt + 24;
    if (std::memcmp(guid + 2, kSubformatTail, sizeof kSubformatTail) != 0)
        return fail(whyNot, "unknown extensible subformat");
    // The GUID's leading two bytes replace the extensible tag, so the checks in parseFormat see
    // plain PCM or float.
    format->tag = le16(guid);
    return true;
}

// fmt holds the first min(size, 40) bytes of the chunk.
bool parseFormat(const uint8_t* fmt, uint64_t size, WavHeader* format, std::string* whyNot) {
    // size is the declared length, which may exceed the 40 bytes in the buffer; it is used only
    // for these minimum checks.
    if (size < 16) return fail(whyNot, "fmt chunk shorter than 16 bytes");
    format->tag = le16(fmt);
    format->channels = le16(fmt + 2);
    format->rate = le32(fmt + 4);
    format->blockAlign = le16(fmt + 12);
    format->bits = le16(fmt + 14);
    if (format->tag == kTagExtensible && !resolveExtensible(fmt, size, format, whyNot)) return false;
    if (format->tag != kTagPcm && format->tag != kTagFloat) return fail(whyNot, "not PCM or float samples");
    if (format->channels == 0) return fail(whyNot, "zero channels");
    if (format->channels > kMaxWavChannels) return fail(whyNot, "more than 64 channels");
    if (format->rate == 0) return fail(whyNot, "zero sample rate");
    if (format->rate > kMaxWavRate) return fail(whyNot, "sample rate above 1,000,000");
    bool pcmBits = format->bits == 8 || format->bits == 16 || format->bits == 24 || format->bits == 32;
    bool floatBits = format->bits == 32 || format->bits == 64;
    // Every accepted width is a whole number of bytes, so the block align below has one right
    // value: 2 * 24 / 8 = 6 for 24-bit stereo. It is also nonzero, which readWavHeader needs when
    // it divides by it.
    if (format->tag == kTagPcm ? !pcmBits : !floatBits) return fail(whyNot, "unsupported bits per sample");
    // The byte rate is not checked: nothing here needs it and writers often get it wrong.
    if (format->blockAlign != format->channels * format->bits / 8)
        return fail(whyNot, "block align does not match channels and bits");
    return true;
}

uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

// The three container layouts: RIFF, RF64 (RIFF with 64-bit sizes in a ds64
// chunk, for files over 4 GiB) and Wave64 (GUIDs and 64-bit sizes).
struct Layout {
    // Past the 4-byte tag, the 4-byte size and "WAVE". Wave64 starts at 40 instead: a 16-byte
    // GUID, an 8-byte size and another GUID.
    uint64_t firstChunk = 12;
    uint64_t riffEnd = 0;
    bool wave64 = false;
    uint64_t rf64Data = 0;  // the data size from ds64, for a data chunk whose own size is 0xFFFFFFFF
};

// The tail that Wave64's chunk GUIDs share after their four characters.
const uint8_t kWave64Tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t kWave64Riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};

bool wave64Tag(const uint8_t* guid, const char* tag) {
    return std::memcmp(guid, tag, 4) == 0 && std::memcmp(guid + 4, kWave64Tail, 12) == 0;
}

bool readLayout(MediaBytes* bytes, Layout* layout, std::string* whyNot) {
    uint8_t head[40] = {};
    // One read covers the fixed part of all three layouts. A shorter file leaves zeros, and n
    // tells how much is real.
    size_t n = readMediaBytes(bytes, 0, head, sizeof head);
    if (n >= 40 && std::memcmp(head, kWave64Riff, 16) == 0 && wave64Tag(head + 24, "wave")) {
        layout->wave64 = true;
        layout->firstChunk = 40;
        // Wave64 counts the whole file from its first byte, so nothing is added, whereas the RIFF
        // and RF64 sizes leave out their first 8 bytes.
        layout->riffEnd = le64(head + 16);
        if (layout->riffEnd < 40) return fail(whyNot, "Wave64 size too small");
        return true;
    }
    bool rf64 = n >= 12 && (std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0);
    if (n < 12 || !(rf64 || std::memcmp(head, "RIFF", 4) == 0) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return fail(whyNot, "not a RIFF/WAVE file");
    layout->riffEnd = 8 + uint64_t(le32(head + 4));
    if (rf64) {
        if (n < 40 || std::memcmp(head + 12, "ds64", 4) != 0 || le32(head + 16) < 24)
            return fail(whyNot, "RF64 file without its ds64 chunk");
        layout->riffEnd = 8 + le64(head + 20);
        layout->rf64Data = le64(head + 28);
    }
    // Also catches a 64-bit size so large that adding 8 wrapped it round to a value below 8.
    if (layout->riffEnd < 12) return fail(whyNot, "RIFF size too small");
    return true;
}

// Finds the fmt and data chunks by their headers alone; the data chunk may
// run past the end.
bool findChunks(MediaBytes* bytes, Span* fmt, Span* data, std::string* whyNot) {
    Layout layout;
    if (!readLayout(bytes, &layout, whyNot)) return false;
    // The walk stops at whichever comes first, the declared end or the real one, so junk after the
    // RIFF chunk is ignored.
    uint64_t end = layout.riffEnd < bytes->size ? layout.riffEnd : bytes->size;
    const uint64_t headerSize = layout.wave64 ? 24 : 8;
    uint64_t pos = layout.firstChunk;
    for (int32_t chunks = 0; pos + headerSize <= end; ++chunks) {
        // Bounds the work on a file made of countless tiny chunks.
        if (chunks == kMaxWavChunks) return fail(whyNot, "more than 4,096 chunks");
        uint8_t header[24];
        if (readMediaBytes(bytes, pos, header, size_t(headerSize)) != headerSize) return fail(whyNot, "cannot read the file");
        uint64_t chunkSize;
        bool isFmt, isData;
        if (layout.wave64) {
            // Wave64 sizes count the chunk's own header.
            uint64_t whole = le64(header + 16);
            // Without this check the subtraction below would wrap to a huge size.
            if (whole < 24) return fail(whyNot, "Wave64 chunk size too small");
            chunkSize = whole - 24;
            isFmt = wave64Tag(header, "fmt ");
            isData = wave64Tag(header, "data");
        } else {
            chunkSize = le32(header + 4);
            isFmt = std::memcmp(header, "fmt ", 4) == 0;
            isData = std::memcmp(header, "data", 4) == 0;
            // The 64-bit size counts only when the chunk carries the marker value; an ordinary
            // size in an RF64 file is taken as it stands.
            if (isData && layout.rf64Data && chunkSize == 0xFFFFFFFF) chunkSize = layout.rf64Data;
        }
        uint64_t body = pos + headerSize;
        // Cannot go below zero, because the loop condition ensures that the header fits before
        // end.
        uint64_t available = end - body;
        if (isFmt) {
            if (fmt->found) return fail(whyNot, "two fmt chunks");
            // fmt must be complete, while data may be cut short and still yields its whole frames.
            if (chunkSize > available) return fail(whyNot, "fmt chunk runs past the end");
            *fmt = Span{body, chunkSize, true, false};
        } else if (isData) {
            if (data->found) return fail(whyNot, "two data chunks");
            *data = Span{body, chunkSize < available ? chunkSize : available, true, chunkSize > available};
        }
        // Tested before pos moves on, so a 64-bit size cannot wrap the sum. With padding, a body
        // of 21 bytes advances by 22 in RIFF and by 24 in Wave64.
        if (chunkSize > end - body) break;  // a chunk past the end ends the walk
        // RIFF chunks are padded to an even size, Wave64 chunks to a multiple of 8.
        pos = body + chunkSize + (layout.wave64 ? (8 - chunkSize % 8) % 8 : (chunkSize & 1));
    }
    if (!fmt->found) return fail(whyNot, "no fmt chunk");
    if (!data->found) return fail(whyNot, "no data chunk");
    return true;
}

// Floats may go over full scale, but not without bound, so that no file
// can overflow the plug-in's float outputs.
// Subnormals too become 0: they are no sound, and slow every filter they
// pass through.
double boundedFloat(double v) {
    // isnormal is false for NaN and infinity as well, so an infinite sample turns into silence and
    // not into the limit.
    if (!std::isnormal(v)) return 0.0;
    return v > kMaxFloatSample ? kMaxFloatSample : v < -kMaxFloatSample ? -kMaxFloatSample : v;
}

double decodeSample(const uint8_t* p, const WavHeader& format) {
    if (format.tag == kTagFloat) {
        if (format.bits == 32) {
            uint32_t u = le32(p);
            float f;
            std::memcpy(&f, &u, 4);
            // Tested as a float, because a subnormal float becomes a normal double when widened
            // and would slip past boundedFloat.
            return std::isnormal(f) ? boundedFloat(f) : 0.0;
        }
        uint64_t u = uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
        double d;
        std::memcpy(&d, &u, 8);
        return boundedFloat(d);
    }
    switch (format.bits) {
        // 8-bit samples are unsigned around 128: 0 gives -1 and 255 gives 127/128.
        case 8: return (int32_t(p[0]) - 128) / 128.0;
        case 16: return int16_t(le16(p)) / 32768.0;
        // The three bytes go to the top of a 32-bit word so that their sign bit lands in bit 31.
        // Bytes 00 00 40 make 0x40000000, which is 0.5.
        case 24: return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) / 2147483648.0;
        default: return int32_t(le32(p)) / 2147483648.0;
    }
}

}  // namespace

bool readWavHeader(MediaBytes* bytes, WavHeader* header, std::string* whyNot) {
    *header = WavHeader{};
    Span fmt, data;
    if (!findChunks(bytes, &fmt, &data, whyNot)) return false;
    uint8_t fmtBytes[40] = {};
    // At most 40 bytes are read, as later fields are not used; parseFormat still gets the full
    // declared size.
    size_t fmtSize = fmt.size < sizeof fmtBytes ? size_t(fmt.size) : sizeof fmtBytes;
    if (readMediaBytes(bytes, fmt.offset, fmtBytes, fmtSize) != fmtSize) return fail(whyNot, "cannot read the file");
    if (!parseFormat(fmtBytes, fmt.size, header, whyNot)) return false;
    header->dataOffset = data.offset;
    // 1003 data bytes with a block align of 4 give 250 frames, and the 3 left over set truncated.
    header->frames = int64_t(data.size / uint64_t(header->blockAlign));
    // Clipped by the file's end, or ending inside a frame: whole frames are kept.
    header->truncated = data.clipped || data.size % uint64_t(header->blockAlign) != 0;
    return true;
}

// raw must hold frames * blockAlign bytes and stereo must have room for 2 * frames doubles,
// written as left and right in turn.
void decodeWavFrames(const uint8_t* raw, int64_t frames, const WavHeader& format, double* stereo) {
    int32_t bytesPerSample = format.bits / 8;
    bool mono = format.channels == 1;
    for (int64_t i = 0; i < frames; ++i) {
        const uint8_t* frame = raw + i * format.blockAlign;
        double left = decodeSample(frame, format);
        stereo[2 * i] = left;
        stereo[2 * i + 1] = mono ? left : decodeSample(frame + bytesPerSample, format);
    }
}

bool decodeWav(const uint8_t* bytes, size_t size, StereoClip* clip, std::string* whyNot) {
    // Frees what the clip held, so it must be initialised before the call. On failure it stays
    // empty.
    releaseClip(clip);
    *clip = StereoClip{};
    if (!bytes && size) return fail(whyNot, "no bytes");
    MediaBytes view;
    // Borrowed from the caller, so this view must not go to closeMediaBytes, which would free the
    // block.
    view.memory = bytes;
    view.size = size;
    WavHeader header;
    if (!readWavHeader(&view, &header, whyNot)) return false;
    // Comes before the allocation because allocateClip relies on it: 2^26 doubles are 512 MiB per
    // channel.
    if (header.frames > kMaxClipFrames) return fail(whyNot, "longer than 2^26 frames");
    bool mono = header.channels == 1;
    if (!allocateClip(clip, header.frames, mono)) return fail(whyNot, "out of memory");
    clip->rate = header.rate;
    clip->fileChannels = header.channels;
    clip->truncated = header.truncated;
    int32_t bytesPerSample = header.bits / 8;
    for (int64_t i = 0; i < clip->frames; ++i) {
        // Stays within size, since frames was counted from a data span already cut at the end of
        // the bytes.
        const uint8_t* frame = bytes + header.dataOffset + uint64_t(i) * uint64_t(header.blockAlign);
        clip->left[i] = decodeSample(frame, header);
        // For mono, right is the same block as left, so the line above has filled both.
        if (!mono) clip->right[i] = decodeSample(frame + bytesPerSample, header);
    }
    return true;
}
