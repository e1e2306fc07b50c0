/*
 * Checks how a media source is read at a sample rate other than its own: sample-exact results,
 * lengths, refused requests, tone accuracy and stopband. Most tests build a TestClip from a
 * function of the frame index, read it through its MediaSource at a start time and rate, and
 * compare the result with the stored samples, another read or a computed tone. The last two tests
 * call the grid and filter functions directly on one flat window, which serves as the reference.
 * Most comparisons demand equality to the bit, so a change to the order of the resampler's
 * arithmetic can fail them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/media/resampler.h"
#include "host/media/wav_source.h"
#include "host/media/wav_writer.h"

namespace {

const double kPi = 3.14159265358979323846;

// A clip whose channels hold two different signals, as a 64-bit float WAV
// source (every value exact), destroyed on scope exit.
struct TestClip {
    std::vector<double> left, right;
    double rate;
    int64_t frames;
    // Owned by the clip and destroyed with it, which is why a TestClip has to outlive the reads
    // made from it.
    MediaSource* source = nullptr;
    TestClip(int64_t n, double clipRate, double (*l)(int64_t), double (*r)(int64_t), bool mono = false)
        : rate(clipRate), frames(n) {
        std::vector<double> interleaved;
        // A mono clip ignores r: the file gets one sample per frame, while right repeats left, so
        // both vectors still hold what a stereo read should return.
        for (int64_t i = 0; i < n; ++i) {
            left.push_back(l(i));
            right.push_back(mono ? l(i) : r(i));
            interleaved.push_back(left.back());
            if (!mono) interleaved.push_back(right.back());
        }
        WavLayout layout;
        layout.isFloat = true;
        layout.bits = 64;
        layout.channels = mono ? 1 : 2;
        layout.rate = uint32_t(clipRate);
        std::vector<uint8_t> bytes;
        encodeWav(layout, interleaved.data(), n, &bytes);
        std::string why;
        source = openWavSourceFromBytes(bytes.data(), bytes.size(), &why);
        // GoogleTest's fatal ASSERT macros cannot be used in a constructor, so a failed open is
        // recorded here and leaves source null, which the destructor allows for.
        EXPECT_NE(source, nullptr) << why;
    }
    ~TestClip() {
        if (source) source->destroy();
    }
};

// A pure function of the index, so a failing sample number can be reproduced. The square is taken
// in 64 bits before the remainder, which keeps the cosine's argument below 100.
double noiseLike(int64_t i) { return std::sin(double(i) * 0.7317) * std::cos(double(i * i % 9973) * 0.01); }
// Climbs from -0.5 to 0.499 over 1,000 frames and then drops back, so the right channel has sharp
// edges and cannot be mistaken for the left.
double ramp(int64_t i) { return double(i % 1000) / 1000 - 0.5; }

// Returns the frames delivered, which are fewer than asked for when the clip ends inside the
// block.
int32_t read(MediaSource* source, double start, double rate, double* out, int32_t frames) {
    SourceBlock b = stereoRequest(start, rate, frames, out);
    source->readBlock(&b);
    return b.framesDone;
}

// The number of output frames the clip yields at this rate, or 0 if the rate pair is refused.
int64_t lengthAt(const TestClip& c, double rate) {
    RateGrid grid;
    return makeRateGrid(c.rate, rate, &grid) ? gridLength(grid, c.frames) : 0;
}

std::vector<double> readAll(const TestClip& c, double rate) {
    // Room for one frame more than expected, so that a source running past its end shows up in the
    // size. For 5,000 frames at equal rate it asks for 5,001 and must get 5,000, which leaves
    // 10,000 samples.
    std::vector<double> out(size_t(lengthAt(c, rate) * 2 + 2));
    int32_t n = read(c.source, 0, rate, out.data(), int32_t(out.size() / 2));
    out.resize(size_t(n) * 2);
    return out;
}

// Reads in random block sizes, advancing the start by framesDone / rate the
// way the plug-in does.
std::vector<double> readInBlocks(const TestClip& c, double rate, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<double> out, block(2 * 700);
    double t = 0;
    for (;;) {
        int32_t wanted = int32_t(random() % 700) + 1;
        int32_t done = read(c.source, t, rate, block.data(), wanted);
        out.insert(out.end(), block.begin(), block.begin() + 2 * done);
        // Rounding errors add up in t over many blocks; the pieces join without a gap or repeat
        // only because a read rounds its start to the nearest output frame.
        t += done / rate;
        // A short block marks the end, and its frames are already appended. If the clip ends
        // exactly on a block's edge, one more read returns 0 and stops the loop.
        if (done < wanted) return out;
    }
}

TEST(Resampler, EqualRateGivesTheClipsSamplesExactly) {
    TestClip c(5000, 44100, noiseLike, ramp);
    std::vector<double> out = readAll(c, 44100);
    ASSERT_EQ(out.size(), 10000u);
    for (int64_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(out[2 * i], c.left[i]) << i;
        ASSERT_EQ(out[2 * i + 1], c.right[i]) << i;
    }
    double block[2 * 10];
    // Frames 4990 to 4999 just fit. Starting at 4995 leaves five, and block[8] is the left sample
    // of the fifth, frame 4999.
    EXPECT_EQ(read(c.source, 4990 / 44100.0, 44100, block, 10), 10);
    EXPECT_EQ(block[0], c.left[4990]);
    EXPECT_EQ(read(c.source, 4995 / 44100.0, 44100, block, 10), 5);
    EXPECT_EQ(block[8], c.left[4999]);
}

TEST(Resampler, ShortReadsByTimeLineUpWithOneLongRead) {
    TestClip c(12011, 44100, noiseLike, ramp);
    for (double rate : {44100.0, 48000.0, 22050.0, 96000.0, 8000.0, 192000.0, 44099.5}) {
        SCOPED_TRACE(rate);
        std::vector<double> whole = readAll(c, rate);
        ASSERT_EQ(int64_t(whole.size() / 2), lengthAt(c, rate));
        // The length is also checked without the grid's own arithmetic: at 48,000 Hz, 12011 *
        // 48000 / 44100 is about 13,073.5, so 13,073 or 13,074 frames pass.
        EXPECT_NEAR(double(whole.size() / 2), 12011 * rate / 44100, 1.0);
        for (uint32_t seed : {1u, 2u, 3u}) {
            std::vector<double> pieces = readInBlocks(c, rate, seed);
            ASSERT_EQ(pieces.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(pieces[i], whole[i]) << "sample " << i;
        }
    }
}

TEST(Resampler, StartBetweenFramesRoundsToTheNearest) {
    TestClip c(100, 44100, noiseLike, ramp);
    double a[2], b[2];
    // Starts at output frames 10, 10.3, 9.7 and 10.49, which must all read frame 10.
    for (double frac : {0.0, 0.3, -0.3, 0.49}) {
        ASSERT_EQ(read(c.source, (10 + frac) / 48000.0, 48000, a, 1), 1);
        ASSERT_EQ(read(c.source, 10 / 48000.0, 48000, b, 1), 1);
        EXPECT_EQ(a[0], b[0]) << frac;
    }
}

TEST(Resampler, UnusableRequestsGiveNoFrames) {
    TestClip c(100, 44100, noiseLike, ramp);
    double out[2 * 8] = {};
    struct Case {
        double start, rate;
        int32_t wanted;
        double* out;
    } cases[] = {
        {-1e-9, 44100, 8, out}, {NAN, 44100, 8, out},    {INFINITY, 44100, 8, out}, {100 / 44100.0, 44100, 8, out},
        {1e300, 48000, 8, out}, {0, 0, 8, out},          {0, -44100, 8, out},       {0, NAN, 8, out},
        {0, INFINITY, 8, out},  {0, 44100, 0, out},      {0, 44100, -5, out},       {0, 44100, 8, nullptr},
    };
    // A start of -1e-9 s would round to frame 0 but is refused for being negative, and 100 / 44100
    // s is the first frame past the end. The grid depends on the rates alone, so it must still be
    // made where only the start, count or buffer is unusable.
    for (const Case& k : cases) {
        EXPECT_EQ(read(c.source, k.start, k.rate, k.out, k.wanted), 0) << k.start << " " << k.rate;
        RateGrid grid;
        EXPECT_EQ(makeRateGrid(44100, k.rate, &grid), k.rate > 0 && std::isfinite(k.rate)) << k.rate;
    }
    // Absurd ratios stay bounded and finite.
    TestClip fast(64, 1000000, noiseLike, ramp);
    // 64 frames at 1 MHz last 64 microseconds, which at 1 Hz still gives one frame.
    EXPECT_EQ(read(fast.source, 0, 1, out, 8), 1);
    EXPECT_TRUE(std::isfinite(out[0]));
    TestClip slow(3, 1, noiseLike, ramp);
    // Three frames at 1 Hz last 3 s, so a start at 2.5 s, after the last frame's own time, still
    // has half a second to give.
    EXPECT_EQ(read(slow.source, 2.5, 192000, out, 8), 8);
    EXPECT_TRUE(std::isfinite(out[0]));
}

// TestClip takes plain function pointers, which cannot capture, so tone() gets its parameters from
// these globals. Set them before building the clip.
double toneHz, toneRate;
double tone(int64_t i) { return 0.5 * std::sin(2 * kPi * toneHz * double(i) / toneRate); }

// RMS of the difference between the read and the ideal tone, away from the
// clip's edges where the signal counts as silent beyond them.
double toneError(double clipRate, double rate, double hz, double* outRms) {
    int64_t frames = int64_t(clipRate);  // one second
    toneHz = hz;
    toneRate = clipRate;
    TestClip clip(frames, clipRate, tone, tone, true);
    std::vector<double> out = readAll(clip, rate);
    double err = 0, power = 0;
    int64_t n = int64_t(out.size() / 2), count = 0;
    for (int64_t j = n / 10; j < n - n / 10; ++j, ++count) {
        // Output frame j stands for the time j / rate, so any delay added by the filter would
        // count as error too.
        double ideal = 0.5 * std::sin(2 * kPi * hz * double(j) / rate);
        err += (out[2 * j] - ideal) * (out[2 * j] - ideal);
        power += out[2 * j] * out[2 * j];
        EXPECT_EQ(out[2 * j], out[2 * j + 1]);
    }
    *outRms = std::sqrt(power / double(count));
    return std::sqrt(err / double(count));
}

TEST(Resampler, PassesAudibleTonesWithSmallError) {
    struct Case {
        double from, to, hz, maxError;
    } cases[] = {
        // Linear interpolation would be near 1e-3 at 1 kHz already.
        {44100, 48000, 1000, 3e-5},  {48000, 44100, 1000, 3e-5},  {44100, 48000, 10000, 3e-5},
        {44100, 48000, 18000, 3e-5}, {22050, 44100, 5000, 3e-5},  {96000, 44100, 15000, 3e-5},
        {44100, 44100.5, 3000, 3e-5}, {32000, 8000, 2000, 3e-5},
    };
    for (const Case& c : cases) {
        double rms;
        double err = toneError(c.from, c.to, c.hz, &rms);
        // The tighter of the two bounds: -91 dB below an RMS of 0.354 is about 1e-5, against the
        // 3e-5 allowed in the next check.
        EXPECT_LT(20 * std::log10(err / rms), -91) << c.from << " -> " << c.to << " at " << c.hz << " Hz";
        EXPECT_LT(err, c.maxError) << c.from << " -> " << c.to << " at " << c.hz << " Hz";
        EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 1e-4);
    }
}

TEST(Resampler, AttenuatesTonesAboveTheNewNyquist) {
    struct Case {
        double from, to, hz;
    } cases[] = {{96000, 44100, 30000}, {48000, 44100, 22100}, {48000, 22050, 16000}, {192000, 8000, 6000}};
    for (const Case& c : cases) {
        double rms;
        // Only the RMS is used. The output rate cannot represent these tones, so whatever comes
        // out is leakage or alias; 22,100 Hz lies just 50 Hz above the limit for 44,100.
        toneError(c.from, c.to, c.hz, &rms);
        double db = 20 * std::log10(rms / (0.5 / std::sqrt(2.0)));
        EXPECT_LT(db, -86) << c.from << " -> " << c.to << " at " << c.hz << " Hz";
    }
}

}  // namespace

namespace {

// A linear window holding the whole clip and its silent pads, as no ring
// wraps: the oracle for the reads below.
std::vector<double> wholeWindow(const std::vector<double>& interleaved, int64_t frames) {
    // Clip frame 0 sits kClipPadFrames into the window. The final kMaxTaps frames of zeros lie
    // beyond the size the tests give to FrameRing.
    std::vector<double> window(size_t(frames + 2 * kClipPadFrames + kMaxTaps) * 2, 0.0);
    std::copy(interleaved.begin(), interleaved.end(), window.begin() + 2 * kClipPadFrames);
    return window;
}

// Reads before a rate pair's table exists compute its coefficients on the
// spot; they must give the very samples that the table gives later.
TEST(Resampler, TableAndOnTheSpotCoefficientsAgreeToTheBit) {
    const int64_t frames = 3000;
    std::vector<double> samples;
    for (int64_t i = 0; i < frames; ++i) {
        samples.push_back(noiseLike(i));
        samples.push_back(ramp(i));
    }
    std::vector<double> window = wholeWindow(samples, frames);
    FrameRing ring{window.data(), frames + 2 * kClipPadFrames};
    struct Case {
        double from, to;
    } cases[] = {{48000, 44100}, {44100, 48000}, {96000, 8000}, {44100, 44100.5}, {8000, 44099.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        RateGrid grid;
        ASSERT_TRUE(makeRateGrid(c.from, c.to, &grid));
        const ResampleFilter* table = buildResampleFilter(grid);
        ASSERT_NE(table, nullptr);
        // The cap limits the work where the rate rises; 96,000 to 8,000 yields only 250 frames.
        int32_t count = int32_t(std::min<int64_t>(gridLength(grid, frames), 1500));
        std::vector<double> spot(2 * size_t(count)), tabled(2 * size_t(count));
        int64_t limit = frames + kClipPadFrames;
        ASSERT_EQ(readGridFrames(grid, nullptr, ring, 0, count, limit, spot.data()), count);
        ASSERT_EQ(readGridFrames(grid, table, ring, 0, count, limit, tabled.data()), count);
        for (size_t i = 0; i < spot.size(); ++i) ASSERT_EQ(spot[i], tabled[i]) << i;
    }
}

// A file several windows long, read through the window as it refills and
// wraps, gives what one read over the whole clip gives.
TEST(Resampler, StreamedReadsOfALongFileMatchOneWholeWindow) {
    const uint32_t clipRate = 48000;
    const int64_t frames = 20 * clipRate;
    std::vector<double> samples;
    for (int64_t i = 0; i < frames; ++i) {
        samples.push_back(0.5 * noiseLike(i));
        samples.push_back(0.5 * ramp(i));
    }
    WavLayout layout;
    layout.isFloat = true;
    layout.bits = 64;
    layout.rate = clipRate;
    // Opened by path rather than from bytes, so that the reads go through the file window.
    const char* path = "media_test_streamed.wav";
    std::string why;
    ASSERT_TRUE(writeWavFile(path, layout, samples.data(), frames, &why)) << why;
    MediaSource* source = openWavSource(path, &why);
    ASSERT_NE(source, nullptr) << why;
    std::vector<double> streamed, block(2 * 512);
    double t = 0;
    for (int32_t done = 512; done == 512;) {
        done = read(source, t, 44100, block.data(), 512);
        streamed.insert(streamed.end(), block.begin(), block.begin() + 2 * done);
        t += done / 44100.0;
    }
    // Destroyed before the file is removed, since Windows does not normally delete a file that is
    // still open.
    source->destroy();
    std::remove(path);

    RateGrid grid;
    ASSERT_TRUE(makeRateGrid(clipRate, 44100, &grid));
    std::vector<double> window = wholeWindow(samples, frames);
    FrameRing ring{window.data(), frames + 2 * kClipPadFrames};
    std::vector<double> whole(2 * size_t(gridLength(grid, frames)));
    // The sizes must match before the loop below indexes both: 960,000 frames at 48,000 Hz become
    // 882,000 at 44,100.
    ASSERT_EQ(streamed.size(), whole.size());
    readGridFrames(grid, buildResampleFilter(grid), ring, 0, int32_t(whole.size() / 2), frames + kClipPadFrames,
                   whole.data());
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(streamed[i], whole[i]) << "sample " << i;
}

}  // namespace
