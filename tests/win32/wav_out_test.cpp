// The render's WAV files: the header of each sample format byte by byte, the
// samples as written, rounding, clamping and the 16-bit dither, and the
// samples of every format byte for byte as the first, sample-at-a-time
// conversion wrote them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "host/media/wav_reader.h"
#include "host/render/wav_out.h"
#include "tests/win32/host_test_support.h"

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::string bytes;
    readFile(path, &bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The top byte is cast before its shift because a uint8_t promotes to int, where a value of 0x80
// or more shifted by 24 would run into the sign bit. The caller must make sure that at + 3 is
// inside the vector, since nothing here checks it.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
std::string tag(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Writes left = values, right = -values at 48 kHz; the file's bytes.
std::vector<uint8_t> render(const char* name, WavSampleFormat format, const std::vector<float>& values) {
    std::string path = freshFolder(std::string("wav-") + name) + "\\out.wav";
    std::vector<float> right;
    // Negated values make the two channels differ, so swapped or repeated channels show up in the
    // samples read back.
    for (float v : values) right.push_back(-v);
    WavFileSink sink;
    std::string whyNot;
    // These checks are EXPECT and not ASSERT because a fatal gtest assertion can only be used in a
    // function returning void.
    EXPECT_TRUE(sink.open(path.c_str(), 48000, &whyNot, format)) << whyNot;
    EXPECT_TRUE(sink.writeBlock(values.data(), right.data(), int32_t(values.size())));
    // The sink is closed before the file is read, so that the sizes in the header cover every
    // frame written.
    EXPECT_TRUE(sink.close(&whyNot)) << whyNot;
    return fileBytes(path);
}

TEST(WavOut, HeadersCarryTheFormatAndTheSizes) {
    const std::vector<float> values = {0.0f, 0.25f, -0.5f};
    struct Case {
        const char* name;
        WavSampleFormat format;
        // headerBytes adds up the chunks: 12 for RIFF and WAVE, 8 + fmtSize for fmt, 8 for the
        // start of data, and for float 12 more for fact. That gives 12 + 24 + 8 = 44 for the
        // integers and 12 + 26 + 12 + 8 = 58 for float.
        uint32_t tagValue, fmtSize, bits, headerBytes;
    } cases[] = {
        {"f32", WavSampleFormat::Float32, 3, 18, 32, 58},
        {"s24", WavSampleFormat::Int24, 1, 16, 24, 44},
        {"s16", WavSampleFormat::Int16, 1, 16, 16, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavSampleFormat parsed;
        ASSERT_TRUE(parseWavSampleFormat(c.name, &parsed));
        EXPECT_EQ(parsed, c.format);
        std::vector<uint8_t> b = render(c.name, c.format, values);
        // align is the bytes of one stereo frame. For s24 it is 2 * 24 / 8 = 6, so the three
        // frames take 18 bytes and the file 62.
        const uint32_t align = 2 * c.bits / 8, dataBytes = 3 * align;
        ASSERT_EQ(b.size(), c.headerBytes + dataBytes);
        EXPECT_EQ(tag(b, 0), "RIFF");
        // The RIFF size leaves out its own tag and size field, 8 bytes in all.
        EXPECT_EQ(le32(b, 4), b.size() - 8);
        EXPECT_EQ(tag(b, 8), "WAVE");
        EXPECT_EQ(tag(b, 12), "fmt ");
        EXPECT_EQ(le32(b, 16), c.fmtSize);
        EXPECT_EQ(le16(b, 20), c.tagValue);
        EXPECT_EQ(le16(b, 22), 2u);
        EXPECT_EQ(le32(b, 24), 48000u);
        EXPECT_EQ(le32(b, 28), 48000u * align);
        EXPECT_EQ(le16(b, 32), align);
        EXPECT_EQ(le16(b, 34), c.bits);
        // The integer formats have their data chunk right after the 16-byte fmt body, at 12 + 8 +
        // 16 = 36. Float has the 2-byte cbSize and the 12-byte fact chunk in between, which moves
        // it to 50.
        size_t data = 36;
        if (c.format == WavSampleFormat::Float32) {
            EXPECT_EQ(le16(b, 36), 0u) << "cbSize";
            EXPECT_EQ(tag(b, 38), "fact");
            EXPECT_EQ(le32(b, 42), 4u);
            EXPECT_EQ(le32(b, 46), 3u) << "frames per channel";
            data = 50;
        }
        EXPECT_EQ(tag(b, data), "data");
        EXPECT_EQ(le32(b, data + 4), dataBytes);
        EXPECT_EQ(wavHeader(c.format, 48000, 3), std::vector<uint8_t>(b.begin(), b.begin() + c.headerBytes));
    }
    WavSampleFormat unused;
    // Names must match exactly: another case, a trailing space or an empty string is refused.
    for (const char* bad : {"", "f64", "S16", "s8", "f32 "}) EXPECT_FALSE(parseWavSampleFormat(bad, &unused)) << bad;
}

TEST(WavOut, FloatSamplesAreWrittenExactlyAndReadBack) {
    const std::vector<float> values = {0.0f, 0.123456789f, -1.0f, 1.5f, 1e-30f};
    std::vector<uint8_t> b = render("f32-samples", WavSampleFormat::Float32, values);
    ASSERT_EQ(b.size(), 58u + 8 * values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        float left, right;
        // Copying with memcpy avoids a misaligned float read, as the samples start at offset 58,
        // which is not a multiple of 4.
        std::memcpy(&left, &b[58 + 8 * i], 4);
        std::memcpy(&right, &b[62 + 8 * i], 4);
        // The comparison is exact on purpose: 1.5 must not be clamped to full scale, nor 1e-30
        // flushed to zero.
        EXPECT_EQ(left, values[i]) << i;
        EXPECT_EQ(right, -values[i]) << i;
    }
    StereoClip clip;
    std::string whyNot;
    ASSERT_TRUE(decodeWav(b.data(), b.size(), &clip, &whyNot)) << whyNot;
    EXPECT_EQ(clip.frames, int64_t(values.size()));
    EXPECT_FALSE(clip.truncated);
    EXPECT_EQ(clip.left[1], double(values[1]));
    releaseClip(&clip);
}

TEST(WavOut, TwentyFourBitsRoundAndClamp) {
    struct Case {
        float in;
        int32_t out;
    } cases[] = {
        {0.0f, 0},
        {0.5f, 4194304},
        {-1.0f, -8388608},
        {1.0f, 8388607},  // full scale positive is one step short
        {2.0f, 8388607},
        {-3.0f, -8388608},
        {1.4f / 8388608, 1},
        {1.6f / 8388608, 2},
        {-1.6f / 8388608, -2},
        {std::nanf(""), -8388608},
    };
    for (const Case& c : cases) EXPECT_EQ(toInt24(c.in), c.out) << c.in;

    std::vector<uint8_t> b = render("s24", WavSampleFormat::Int24, {0.5f, 2.0f});
    ASSERT_EQ(b.size(), 44u + 12);
    // Index i counts interleaved samples, left before right. The three bytes are moved to the top
    // of a 32-bit word and shifted back down, which copies bit 23 into the upper byte: 00 00 C0
    // becomes 0xC0000000 and then -4194304.
    auto sample = [&](size_t i) { return int32_t(uint32_t(b[44 + 3 * i] | b[45 + 3 * i] << 8 | b[46 + 3 * i] << 16) << 8) >> 8; };
    EXPECT_EQ(sample(0), 4194304);
    EXPECT_EQ(sample(1), -4194304);
    EXPECT_EQ(sample(2), 8388607);
    EXPECT_EQ(sample(3), -8388608);
}

// Triangular dither of +-1 step: every value lands within one step of the
// exact one, averages to it, silence becomes -1, 0 or 1, and full scale
// stays clamped.
TEST(WavOut, SixteenBitsAreDitheredAndClamped) {
    uint32_t state = 12345;
    const float exact = 1000.3f / 32768;
    double sum = 0;
    int64_t spread[3] = {0, 0, 0};
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        int32_t v = toInt16Dithered(exact, &state);
        // The dither lies strictly between -1 and 1, so 1000.3 becomes something from 999.3 to
        // 1001.3 before rounding.
        ASSERT_GE(v, 999);
        ASSERT_LE(v, 1002);
        sum += v;
        int32_t quiet = toInt16Dithered(0.0f, &state);
        ASSERT_GE(quiet, -1);
        ASSERT_LE(quiet, 1);
        // Adding 1 maps -1, 0 and 1 to the indexes 0, 1 and 2. The two asserts above keep the
        // index in bounds.
        ++spread[quiet + 1];
    }
    // One dithered, rounded sample has a standard deviation of half a step, so the mean of 200000
    // has about 0.001, well inside the tolerance.
    EXPECT_NEAR(sum / n, 1000.3, 0.01);
    EXPECT_NEAR(double(spread[1]) / n, 0.75, 0.01) << "triangular: 3/4 of silence stays 0";
    // Silence turns into -1 when the dither falls below -0.5, a tail of the triangle with area 0.5
    // * 0.5 / 2 = 0.125.
    EXPECT_NEAR(double(spread[0]) / n, 0.125, 0.01);
    for (int i = 0; i < 1000; ++i) {
        // 1.0 scales to 32768, and even the lowest dither leaves it above 32767, so the clamp
        // holds for every draw.
        EXPECT_EQ(toInt16Dithered(1.0f, &state), 32767);
        EXPECT_EQ(toInt16Dithered(-4.0f, &state), -32768);
    }

    std::vector<uint8_t> b = render("s16", WavSampleFormat::Int16, {0.5f, -1.0f});
    ASSERT_EQ(b.size(), 44u + 8);
    auto sample = [&](size_t i) { return int32_t(int16_t(b[44 + 2 * i] | b[45 + 2 * i] << 8)); };
    EXPECT_NEAR(sample(0), 16384, 1);
    EXPECT_NEAR(sample(1), -16384, 1);
    // Here the exact value depends on the dither drawn: -1.0 scales to -32768, and a dither above
    // 0.5 would round it to -32767. A new seed or draw order can therefore change this result,
    // while the 32767 below holds for any draw.
    EXPECT_EQ(sample(2), -32768);
    EXPECT_EQ(sample(3), 32767);
    EXPECT_EQ(render("s16-again", WavSampleFormat::Int16, {0.5f, -1.0f}), b) << "the same render, the same file";
}

// The conversion as it was first written, a sample and a byte at a time,
// with the library's rounding: the files a render wrote before must come
// out the same, dither included.
namespace firstConversion {

// A xorshift step, scaled by 2^32 to a value below 1. A state of zero would stay zero forever, so
// the seed must not be zero.
double nextUniform(uint32_t* state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x / 4294967296.0;
}

int32_t clampedRound(double scaled, int32_t low, int32_t high) {
    // The negated comparison also catches NaN, which fails every comparison and so becomes low.
    // Both limits are tested before rounding, so that infinities and huge values never reach the
    // conversion to int32_t.
    if (!(scaled >= low)) return low;
    if (scaled >= high) return high;
    // lround takes halves away from zero: 0.5 gives 1 and -2.5 gives -3.
    return int32_t(std::lround(scaled));
}

void putSample(std::vector<uint8_t>* out, int32_t v, int bytes) {
    // Low byte first. With three bytes the top one is dropped, so -2 is written as FE FF FF.
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// The dither state is passed by value, so each call starts from the given seed. Within a call it
// runs on through both channels, four draws per frame. right must be at least as long as left.
std::vector<uint8_t> samples(WavSampleFormat format, const std::vector<float>& left, const std::vector<float>& right,
                             uint32_t dither) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < left.size(); ++i) {
        for (float s : {left[i], right[i]}) {
            if (format == WavSampleFormat::Float32) {
                uint32_t bits;
                // The raw bits are copied so that NaN payloads and the sign of zero survive.
                std::memcpy(&bits, &s, 4);
                putSample(&out, int32_t(bits), 4);
            } else if (format == WavSampleFormat::Int24) {
                putSample(&out, clampedRound(double(s) * 8388608.0, -8388608, 8388607), 3);
            } else {
                // Two statements fix the order of the draws, as C++ does not say which operand of
                // a minus is evaluated first.
                double first = nextUniform(&dither);  // the minuend is drawn first
                double triangular = first - nextUniform(&dither);
                putSample(&out, clampedRound(double(s) * 32768.0 + triangular, -32768, 32767), 2);
            }
        }
    }
    return out;
}

}  // namespace firstConversion

// Samples that probe the rounding: every half step of both integer sizes
// and its neighbours, full scale and past it, zeros of both signs, NaN,
// infinities, subnormals, then any float at all from random bits and
// ordinary audio levels.
std::vector<float> probingSamples() {
    std::vector<float> v = {0.0f, -0.0f, 1.0f, -1.0f, 1.0001f, -1.0001f, 1e30f, -1e30f, 1e-45f, -1e-45f, 1e-40f,
                            std::nanf(""), -std::nanf(""), INFINITY, -INFINITY};
    for (double steps : {32768.0, 8388608.0})
        for (int k = -40; k <= 40; ++k) {
            float half = float((k + 0.5) / steps), whole = float(k / steps);
            // Each point is tried with the next float above and below it, where a different
            // rounding rule or a loss of precision would first show.
            for (float x : {half, whole})
                v.insert(v.end(), {x, std::nextafter(x, 2.0f), std::nextafter(x, -2.0f)});
        }
    std::mt19937 rng(2024);
    for (int i = 0; i < 40000; ++i) {
        uint32_t bits = rng();
        float any;
        std::memcpy(&any, &bits, 4);
        v.push_back(any);
        v.push_back(std::uniform_real_distribution<float>(-1.2f, 1.2f)(rng));
        v.push_back(std::uniform_real_distribution<float>(-1e-4f, 1e-4f)(rng));
    }
    return v;
}

TEST(WavOut, EveryFormatWritesTheSameBytesAsTheFirstConversion) {
    const std::vector<float> left = probingSamples();
    // Reversing the list gives the channels different values in almost every frame while both
    // still cover all the probes.
    std::vector<float> right(left.rbegin(), left.rend());
    // This must equal the seed the sink starts with, or the Int16 comparison fails.
    const uint32_t renderSeed = 0x9E3779B9u;  // the fixed dither seed of every render
    for (WavSampleFormat format : {WavSampleFormat::Float32, WavSampleFormat::Int24, WavSampleFormat::Int16}) {
        SCOPED_TRACE(int(format));
        std::string path = freshFolder("wav-first") + "\\out.wav";
        WavFileSink sink;
        std::string whyNot;
        ASSERT_TRUE(sink.open(path.c_str(), 44100, &whyNot, format)) << whyNot;
        // Blocks of uneven sizes: the dither runs on across them.
        for (size_t at = 0, n = 1; at < left.size(); at += n, n = n * 3 % 1031 + 1) {
            // Sizes run 1, 4, 13, 40, 121, 364, 62 and so on, never 0 and never above 1031. The
            // min cuts the last block to the samples left.
            int32_t frames = int32_t(std::min(n, left.size() - at));
            ASSERT_TRUE(sink.writeBlock(left.data() + at, right.data() + at, frames));
        }
        ASSERT_TRUE(sink.close(&whyNot)) << whyNot;
        std::vector<uint8_t> b = fileBytes(path);
        const size_t header = format == WavSampleFormat::Float32 ? 58 : 44;
        ASSERT_GE(b.size(), header);
        std::vector<uint8_t> written(b.begin() + header, b.end());
        std::vector<uint8_t> expected = firstConversion::samples(format, left, right, renderSeed);
        ASSERT_EQ(written.size(), expected.size());
        // Finding the first mismatch by hand makes a failure print one offset instead of two huge
        // vectors.
        size_t differ = 0;
        while (differ < written.size() && written[differ] == expected[differ]) ++differ;
        EXPECT_EQ(differ, written.size()) << "first differing byte";
    }
    // The single-sample functions are checked next, without a file. Both states start equal and
    // must advance by two draws per sample, otherwise they drift apart and later samples fail.
    uint32_t state = 777, reference = 777;
    for (float x : left) {
        double first = firstConversion::nextUniform(&reference);
        double triangular = first - firstConversion::nextUniform(&reference);
        ASSERT_EQ(toInt16Dithered(x, &state), firstConversion::clampedRound(double(x) * 32768.0 + triangular, -32768, 32767))
            << x;
        ASSERT_EQ(toInt24(x), firstConversion::clampedRound(double(x) * 8388608.0, -8388608, 8388607)) << x;
    }
}

TEST(WavOut, AFileThatCannotBeMadeSaysWhy) {
    WavFileSink sink;
    std::string whyNot;
    std::string path = freshFolder("wav-missing") + "\\no-such-folder\\out.wav";
    EXPECT_FALSE(sink.open(path.c_str(), 44100, &whyNot));
    EXPECT_NE(whyNot.find("cannot create " + path + ": "), std::string::npos) << whyNot;
    // Some text must follow the prefix, not just the colon and space.
    EXPECT_GT(whyNot.size(), ("cannot create " + path + ": ").size()) << "with the system's reason";
}

// A render killed while it writes still leaves a file that reads whole up
// to the last refresh of its header, a few seconds of audio back.
TEST(WavOut, TheHeaderFollowsTheSamplesWhileTheFileIsOpen) {
    for (WavSampleFormat format : {WavSampleFormat::Float32, WavSampleFormat::Int16}) {
        std::string path = freshFolder("wav-refresh") + "\\out.wav";
        const double rate = 1000;
        // Frames between two header refreshes. It needs to be even, because two blocks of every /
        // 2 must add up to a whole interval for the expected counts below.
        const int32_t every = int32_t(WavFileSink::kHeaderEverySeconds * rate);
        std::vector<float> left(every / 2, 0.25f), right(every / 2, -0.25f);
        WavFileSink sink;
        std::string whyNot;
        ASSERT_TRUE(sink.open(path.c_str(), rate, &whyNot, format)) << whyNot;
        // Reads the file while the sink still has it open, so the count is what the header on disk
        // declares at that moment, not what the sink has been given.
        auto framesOnDisk = [&] {
            std::vector<uint8_t> b = fileBytes(path);
            StereoClip clip;
            std::string why;
            EXPECT_TRUE(decodeWav(b.data(), b.size(), &clip, &why)) << why;
            int64_t frames = clip.frames;
            releaseClip(&clip);
            return frames;
        };
        // The count only moves on even halves: after three half intervals the header still reports
        // one interval.
        const int64_t expected[] = {0, int64_t(every), int64_t(every), 2 * int64_t(every), 2 * int64_t(every)};
        for (int half = 1; half <= 5; ++half) {
            ASSERT_TRUE(sink.writeBlock(left.data(), right.data(), int32_t(left.size())));
            EXPECT_EQ(framesOnDisk(), expected[half - 1]) << "after " << half << " half intervals";
        }
        ASSERT_TRUE(sink.close(&whyNot)) << whyNot;
        // Closing brings in the fifth half, which no refresh had counted yet.
        EXPECT_EQ(framesOnDisk(), 5 * int64_t(every / 2));
    }
}

}  // namespace
