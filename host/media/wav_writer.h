// Writing WAV files: the demo media set and the test fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WavLayout {
    bool isFloat = false;     // IEEE float (32 or 64 bits), else integer PCM (8..32 bits)
    int32_t bits = 16;
    int32_t channels = 2;
    uint32_t rate = 44100;
    bool extensible = false;  // WAVE_FORMAT_EXTENSIBLE header instead of the plain tag
};

// Encodes frames of interleaved samples in [-1, 1] (clamped, rounded to the
// nearest step for integer formats) as a complete file.
void encodeWav(const WavLayout& layout, const double* interleaved, int64_t frames, std::vector<uint8_t>* out);

// encodeWav into a file. False, with a reason, when it cannot be written.
bool writeWavFile(const char* path, const WavLayout& layout, const double* interleaved, int64_t frames,
                  std::string* whyNot);
