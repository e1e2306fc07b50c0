// Hand-built RIFF/WAVE bytes, so that the reader is checked against the
// layout itself rather than against our own writer.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes* b, uint32_t v) {
    b->push_back(uint8_t(v));
    b->push_back(uint8_t(v >> 8));
}

inline void put32(Bytes* b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A chunk with its header; declaredSize overrides the body's size.
inline Bytes chunk(const char* tag, const Bytes& body, int64_t declaredSize = -1) {
    Bytes b(tag, tag + 4);
    put32(&b, uint32_t(declaredSize >= 0 ? declaredSize : int64_t(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    if (declaredSize < 0 && body.size() % 2) b.push_back(0);
    return b;
}

inline Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits) {
    Bytes b;
    put16(&b, tag);
    put16(&b, channels);
    put32(&b, rate);
    put32(&b, rate * blockAlign);
    put16(&b, blockAlign);
    put16(&b, bits);
    return b;
}

inline Bytes plainFmt(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t rate = 44100) {
    return fmtBody(tag, channels, rate, uint16_t(channels * bits / 8), bits);
}

// WAVE_FORMAT_EXTENSIBLE with subformat tag sub and the standard GUID tail.
inline Bytes extensibleFmt(uint16_t sub, uint16_t channels, uint16_t bits, uint16_t validBits, uint32_t rate = 44100) {
    Bytes b = fmtBody(0xFFFE, channels, rate, uint16_t(channels * bits / 8), bits);
    put16(&b, 22);
    put16(&b, validBits);
    put32(&b, 0);
    put16(&b, sub);
    for (uint8_t v : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        b.push_back(v);
    return b;
}

// "RIFF" size "WAVE" and the chunks; riffSize overrides the true size.
inline Bytes riff(std::initializer_list<Bytes> chunks, int64_t riffSize = -1) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    put32(&b, uint32_t(riffSize >= 0 ? riffSize : int64_t(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes wav(const Bytes& fmt, const Bytes& data) { return riff({chunk("fmt ", fmt), chunk("data", data)}); }
