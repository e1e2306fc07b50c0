/*
 * Builds the complete file in one byte vector, in file order: RIFF header, format chunk, then
 * samples, with the RIFF size patched in last because it depends on the final length. putSample
 * converts one double and returns the next write position, so the data area must have its full
 * size before the first sample is written. writeWavFile encodes first and only then opens the
 * path.
 */
#include "host/media/wav_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/media/le_bytes.h"

namespace {

void putFormatChunk(const WavLayout& layout, std::vector<uint8_t>* out) {
    uint16_t tag = layout.isFloat ? 3 : 1;
    // Bytes in one frame: 2 channels of 24 bits give 6, and so 264,600 bytes per second at 44,100
    // Hz.
    uint32_t blockAlign = uint32_t(layout.channels * layout.bits / 8);
    putTag(out, "fmt ");
    put32(out, layout.extensible ? 40 : 16);
    put16(out, layout.extensible ? 0xFFFE : tag);
    put16(out, uint32_t(layout.channels));
    put32(out, layout.rate);
    put32(out, layout.rate * blockAlign);
    put16(out, blockAlign);
    put16(out, uint32_t(layout.bits));
    if (!layout.extensible) return;
    static const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // Counts the bytes still to come: 2 for the bits, 4 for the speaker mask and 16 for the format
    // identifier, which starts with the real tag.
    put16(out, 22);
    put16(out, uint32_t(layout.bits));
    put32(out, layout.channels == 2 ? 3 : 0);  // front left and right, else unassigned
    put16(out, tag);
    out->insert(out->end(), tail, tail + sizeof tail);
}

// Writes one sample at p; returns the byte after it.
uint8_t* putSample(const WavLayout& layout, double x, uint8_t* p) {
    // Negated so that NaN, which fails every comparison, also becomes -1.
    if (!(x >= -1)) x = -1;
    if (x > 1) x = 1;
    if (layout.isFloat) {
        if (layout.bits == 32) {
            float f = float(x);
            std::memcpy(p, &f, 4);  // little-endian hosts only
        } else {
            std::memcpy(p, &x, 8);
        }
        return p + layout.bits / 8;
    }
    double full = std::ldexp(1.0, layout.bits - 1);
    double q = std::nearbyint(x * full);
    // At 16 bits +1.0 scales to 32768, one more than fits, and is held at 32767; -1.0 reaches
    // -32768 exactly.
    if (q > full - 1) q = full - 1;
    // 8-bit WAV samples are unsigned, so -128..127 moves to 0..255; wider ones stay two's
    // complement, low byte first.
    uint64_t v = uint64_t(int64_t(q) + (layout.bits == 8 ? 128 : 0));
    for (int32_t i = 0; i < layout.bits / 8; ++i) *p++ = uint8_t(v >> (8 * i));
    return p;
}

}  // namespace

void encodeWav(const WavLayout& layout, const double* interleaved, int64_t frames, std::vector<uint8_t>* out) {
    uint32_t dataBytes = uint32_t(frames * layout.channels * (layout.bits / 8));
    out->clear();
    putTag(out, "RIFF");
    put32(out, 0);  // patched below
    putTag(out, "WAVE");
    putFormatChunk(layout, out);
    putTag(out, "data");
    put32(out, dataBytes);
    size_t header = out->size();
    // RIFF chunks start on even offsets: 3 data bytes get a zero byte after them, which the data
    // size leaves out and the RIFF size counts.
    out->resize(header + dataBytes + (dataBytes & 1), 0);
    uint8_t* p = out->data() + header;
    for (int64_t i = 0; i < frames * layout.channels; ++i) p = putSample(layout, interleaved[i], p);
    uint32_t riffSize = uint32_t(out->size() - 8);
    for (int i = 0; i < 4; ++i) (*out)[4 + i] = uint8_t(riffSize >> (8 * i));
}

bool writeWavFile(const char* path, const WavLayout& layout, const double* interleaved, int64_t frames,
                  std::string* whyNot) {
    std::vector<uint8_t> bytes;
    encodeWav(layout, interleaved, frames, &bytes);
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        if (whyNot) *whyNot = std::string("cannot create ") + path;
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs even
    // after a short write, so the handle is released either way.
    bool closed = std::fclose(f) == 0;
    if (!(written && closed) && whyNot) *whyNot = std::string("cannot write ") + path;
    return written && closed;
}
