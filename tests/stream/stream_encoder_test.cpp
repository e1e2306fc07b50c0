#include "host/stream/stream_encoder.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A stereo tone in blocks of 512, with a new title every `chainFrames`.
std::vector<uint8_t> encodeTone(StreamEncoder* e, int64_t frames, int64_t chainFrames, float level = 0.5f) {
    std::vector<uint8_t> out;
    std::vector<float> left(512), right(512);
    for (int64_t at = 0, chain = 0; at < frames; at += 512) {
        if (at >= chain * chainFrames) beginChain(e, "title " + std::to_string(chain++), &out);
        int32_t n = int32_t(std::min<int64_t>(512, frames - at));
        for (int32_t i = 0; i < n; ++i) left[size_t(i)] = right[size_t(i)] = level * float(std::sin((at + i) * 0.05));
        encodeFrames(e, left.data(), right.data(), n, &out);
    }
    finishStream(e, &out);
    return out;
}

// The recording as a seekable file, so vorbisfile lists every chain.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

size_t readMemory(void* to, size_t size, size_t count, void* source) {
    Memory* m = static_cast<Memory*>(source);
    size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(to, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    Memory* m = static_cast<Memory*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->at) : int64_t(m->bytes->size());
    if (base + offset < 0 || base + offset > int64_t(m->bytes->size())) return -1;
    m->at = size_t(base + offset);
    return 0;
}

long tellMemory(void* source) { return long(static_cast<Memory*>(source)->at); }

// Each title starts a chained stream of its own, and the chains together
// hold every frame put in: none lost or added where they meet.
TEST(StreamEncoder, OggTitlesStartChainsThatJoinWithoutAGap) {
    std::string why;
    StreamEncoder* e = openStreamEncoder({StreamFormat::Ogg, 128, 44100}, &why);
    ASSERT_NE(nullptr, e) << why;
    EXPECT_TRUE(titlesInStream(e));
    const int64_t frames = 44100 * 3, chainFrames = 44100;
    std::vector<uint8_t> bytes = encodeTone(e, frames, chainFrames);
    closeStreamEncoder(e);

    Memory m{&bytes};
    OggVorbis_File file;
    ov_callbacks callbacks = {readMemory, seekMemory, nullptr, tellMemory};
    ASSERT_EQ(0, ov_open_callbacks(&m, &file, nullptr, 0, callbacks));
    ASSERT_EQ(3, ov_streams(&file));
    int64_t total = 0;
    for (int link = 0; link < 3; ++link) {
        vorbis_comment* c = ov_comment(&file, link);
        ASSERT_NE(nullptr, c);
        const char* title = vorbis_comment_query(c, "TITLE", 0);
        EXPECT_STREQ(("title " + std::to_string(link)).c_str(), title ? title : "");
    }
    for (int link = 0; link < 3; ++link) total += ov_pcm_total(&file, link);
    float** pcm;
    int link = -1;
    int64_t decoded = 0;
    long got;
    ASSERT_EQ(0, ov_pcm_seek(&file, 0));
    while ((got = ov_read_float(&file, &pcm, 4096, &link)) != 0) {
        ASSERT_GT(got, 0) << "a hole in the stream at frame " << decoded;
        decoded += got;
    }
    for (int link = 0; link < 3; ++link) EXPECT_EQ(128000, ov_info(&file, link)->bitrate_nominal) << link;
    ov_clear(&file);
    EXPECT_EQ(frames, decoded);
    EXPECT_EQ(frames, total);
}

// Variable bitrate aimed at the one asked for: every header states it, and
// the same noisy music costs more bytes the higher it is.
TEST(StreamEncoder, OggFollowsTheBitrateAskedForAndStatesIt) {
    std::vector<float> left(44100 * 4), right(left.size());
    uint32_t noise = 1;
    for (size_t i = 0; i < left.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        float hiss = float(int32_t(noise)) / 2147483648.0f * 0.05f;
        left[i] = 0.3f * float(std::sin(i * 0.031)) + 0.2f * float(std::sin(i * 0.2297)) + hiss;
        right[i] = 0.3f * float(std::sin(i * 0.017)) - hiss;
    }
    size_t smaller = 0;
    for (int kbps : {64, 128, 192}) {
        SCOPED_TRACE(kbps);
        std::string why;
        StreamEncoder* e = openStreamEncoder({StreamFormat::Ogg, kbps, 44100}, &why);
        ASSERT_NE(nullptr, e) << why;
        std::vector<uint8_t> bytes;
        for (size_t at = 0; at < left.size(); at += 512)
            encodeFrames(e, left.data() + at, right.data() + at, int32_t(std::min<size_t>(512, left.size() - at)), &bytes);
        finishStream(e, &bytes);
        closeStreamEncoder(e);
        Memory m{&bytes};
        OggVorbis_File file;
        ov_callbacks callbacks = {readMemory, seekMemory, nullptr, tellMemory};
        ASSERT_EQ(0, ov_open_callbacks(&m, &file, nullptr, 0, callbacks));
        EXPECT_EQ(kbps * 1000, ov_info(&file, 0)->bitrate_nominal);
        ov_clear(&file);
        EXPECT_GT(bytes.size(), smaller);
        smaller = bytes.size();
    }
}

TEST(StreamEncoder, Mp3IsConstantBitrateFramesFromTheFirstByte) {
    std::string why;
    StreamEncoder* e = openStreamEncoder({StreamFormat::Mp3, 128, 44100}, &why);
    ASSERT_NE(nullptr, e) << why;
    EXPECT_FALSE(titlesInStream(e));
    std::vector<uint8_t> bytes = encodeTone(e, 44100 * 4, 44100, 3.0f);  // beyond full scale: clamped, no failure
    closeStreamEncoder(e);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(0xff, bytes[0]);  // no tag or padding ahead of the first frame
    EXPECT_EQ(0xe0, bytes[1] & 0xe0);
    double seconds = bytes.size() * 8.0 / 128000;
    EXPECT_NEAR(4.0, seconds, 0.1);
}

TEST(StreamEncoder, RefusesABitrateTheEncoderCannotMake) {
    std::string why;
    EXPECT_EQ(nullptr, openStreamEncoder({StreamFormat::Ogg, 32, 44100}, &why));
    EXPECT_NE(std::string::npos, why.find("32 kbit/s")) << why;
}

}  // namespace
