// Little-endian fields appended to a byte vector: the layout of RIFF files
// and of the project file.
#pragma once
#include <cstdint>
#include <vector>

inline void put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}

inline void put32(std::vector<uint8_t>* out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline void putTag(std::vector<uint8_t>* out, const char* tag) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(tag[i]));
}
