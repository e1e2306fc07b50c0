// The bound on samples over full scale holds at every rate the host reads:
// an Opus file whose header gain is the format's largest (+128 dB) clips at
// the bound, and the resampler's ringing over the clipped peaks is bounded
// too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/media/wav_reader.h"
#include "host/media/media_source.h"
#include "tests/media/test_media.h"

namespace {

uint32_t oggCrc(const uint8_t* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(p[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The file with the output gain of its OpusHead (first page) set to gainQ8
// dB in Q7.8, the page's checksum made anew.
std::vector<uint8_t> withHeaderGain(const std::string& name, int16_t gainQ8) {
    std::ifstream in(testMediaPath(name), std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 64) return {};
    size_t segments = b[26], page = 27 + segments;
    for (size_t i = 0; i < segments; ++i) page += b[27 + i];
    size_t head = 27 + segments;  // "OpusHead", version, channels, pre-skip, rate, then the gain
    b[head + 16] = uint8_t(gainQ8 & 0xFF);
    b[head + 17] = uint8_t(uint16_t(gainQ8) >> 8);
    for (int i = 22; i < 26; ++i) b[i] = 0;
    uint32_t crc = oggCrc(b.data(), page);
    for (int i = 0; i < 4; ++i) b[22 + i] = uint8_t(crc >> (8 * i));
    return b;
}

TEST(LoudSources, HeaderGainStaysWithinTheBoundAtEveryRate) {
    std::vector<uint8_t> loud = withHeaderGain("track1.opus", 0x7FFF);
    ASSERT_FALSE(loud.empty());
    std::string why;
    MediaSource* source = openMediaSourceFromBytes(loud.data(), loud.size(), &why);
    ASSERT_NE(source, nullptr) << why;
    for (double rate : {48000.0, 44100.0, 22050.0, 96000.0}) {
        std::vector<double> out(2 * 4096);
        double peak = 0, t = 0;
        for (;;) {
            SourceBlock block = stereoRequest(t, rate, 4096, out.data());
            source->readBlock(&block);
            for (int32_t i = 0; i < 2 * block.framesDone; ++i) peak = std::fmax(peak, std::fabs(out[size_t(i)]));
            if (block.framesDone < 4096) break;
            t += block.framesDone / rate;
        }
        // Clipped, not merely loud: the file's peaks reach the bound.
        EXPECT_EQ(peak, kMaxFloatSample) << rate;
    }
    source->destroy();
}

}  // namespace
