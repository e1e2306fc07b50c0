#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "host/media/resampler.h"

namespace {

const double kPi = 3.14159265358979323846;

// A clip whose channels hold two different signals, freed on scope exit.
struct TestClip {
    StereoClip clip;
    TestClip(int64_t frames, double rate, double (*left)(int64_t), double (*right)(int64_t)) {
        allocateClip(&clip, frames, false);
        clip.rate = rate;
        clip.fileChannels = 2;
        for (int64_t i = 0; i < frames; ++i) {
            clip.left[i] = left(i);
            clip.right[i] = right(i);
        }
    }
    ~TestClip() { releaseClip(&clip); }
};

double noiseLike(int64_t i) { return std::sin(double(i) * 0.7317) * std::cos(double(i * i % 9973) * 0.01); }
double ramp(int64_t i) { return double(i % 1000) / 1000 - 0.5; }

std::vector<double> readAll(const StereoClip& clip, double rate) {
    std::vector<double> out(size_t(resampledLength(clip, rate) * 2 + 2));
    int32_t n = readResampled(clip, 0, rate, out.data(), int32_t(out.size() / 2));
    out.resize(size_t(n) * 2);
    return out;
}

// Reads in random block sizes, advancing the start by framesDone / rate the
// way the plug-in does.
std::vector<double> readInBlocks(const StereoClip& clip, double rate, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<double> out, block(2 * 700);
    double t = 0;
    for (;;) {
        int32_t wanted = int32_t(random() % 700) + 1;
        int32_t done = readResampled(clip, t, rate, block.data(), wanted);
        out.insert(out.end(), block.begin(), block.begin() + 2 * done);
        t += done / rate;
        if (done < wanted) return out;
    }
}

TEST(Resampler, EqualRateGivesTheClipsSamplesExactly) {
    TestClip c(5000, 44100, noiseLike, ramp);
    std::vector<double> out = readAll(c.clip, 44100);
    ASSERT_EQ(out.size(), 10000u);
    for (int64_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(out[2 * i], c.clip.left[i]) << i;
        ASSERT_EQ(out[2 * i + 1], c.clip.right[i]) << i;
    }
    double block[2 * 10];
    EXPECT_EQ(readResampled(c.clip, 4990 / 44100.0, 44100, block, 10), 10);
    EXPECT_EQ(block[0], c.clip.left[4990]);
    EXPECT_EQ(readResampled(c.clip, 4995 / 44100.0, 44100, block, 10), 5);
    EXPECT_EQ(block[8], c.clip.left[4999]);
}

TEST(Resampler, ShortReadsByTimeLineUpWithOneLongRead) {
    TestClip c(12011, 44100, noiseLike, ramp);
    for (double rate : {44100.0, 48000.0, 22050.0, 96000.0, 8000.0, 192000.0, 44099.5}) {
        SCOPED_TRACE(rate);
        std::vector<double> whole = readAll(c.clip, rate);
        ASSERT_EQ(int64_t(whole.size() / 2), resampledLength(c.clip, rate));
        EXPECT_NEAR(double(whole.size() / 2), 12011 * rate / 44100, 1.0);
        for (uint32_t seed : {1u, 2u, 3u}) {
            std::vector<double> pieces = readInBlocks(c.clip, rate, seed);
            ASSERT_EQ(pieces.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(pieces[i], whole[i]) << "sample " << i;
        }
    }
}

TEST(Resampler, StartBetweenFramesRoundsToTheNearest) {
    TestClip c(100, 44100, noiseLike, ramp);
    double a[2], b[2];
    for (double frac : {0.0, 0.3, -0.3, 0.49}) {
        ASSERT_EQ(readResampled(c.clip, (10 + frac) / 48000.0, 48000, a, 1), 1);
        ASSERT_EQ(readResampled(c.clip, 10 / 48000.0, 48000, b, 1), 1);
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
    for (const Case& k : cases) {
        EXPECT_EQ(readResampled(c.clip, k.start, k.rate, k.out, k.wanted), 0) << k.start << " " << k.rate;
        EXPECT_EQ(resampledLength(c.clip, k.rate), k.rate > 0 && std::isfinite(k.rate) ? resampledLength(c.clip, k.rate) : 0);
    }
    StereoClip empty;
    empty.rate = 44100;
    EXPECT_EQ(readResampled(empty, 0, 48000, out, 8), 0);
    // Absurd ratios stay bounded and finite.
    TestClip fast(64, 1000000, noiseLike, ramp);
    EXPECT_EQ(readResampled(fast.clip, 0, 1, out, 8), 1);
    EXPECT_TRUE(std::isfinite(out[0]));
    TestClip slow(3, 1, noiseLike, ramp);
    EXPECT_EQ(readResampled(slow.clip, 2.5, 192000, out, 8), 8);
    EXPECT_TRUE(std::isfinite(out[0]));
}

// RMS of the difference between the read and the ideal tone, away from the
// clip's edges where the signal counts as silent beyond them.
double toneError(double clipRate, double rate, double hz, double* outRms) {
    int64_t frames = int64_t(clipRate);  // one second
    StereoClip clip;
    allocateClip(&clip, frames, true);
    clip.rate = clipRate;
    for (int64_t i = 0; i < frames; ++i) clip.left[i] = 0.5 * std::sin(2 * kPi * hz * double(i) / clipRate);
    std::vector<double> out = readAll(clip, rate);
    double err = 0, power = 0;
    int64_t n = int64_t(out.size() / 2), count = 0;
    for (int64_t j = n / 10; j < n - n / 10; ++j, ++count) {
        double ideal = 0.5 * std::sin(2 * kPi * hz * double(j) / rate);
        err += (out[2 * j] - ideal) * (out[2 * j] - ideal);
        power += out[2 * j] * out[2 * j];
        EXPECT_EQ(out[2 * j], out[2 * j + 1]);
    }
    releaseClip(&clip);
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
        toneError(c.from, c.to, c.hz, &rms);
        double db = 20 * std::log10(rms / (0.5 / std::sqrt(2.0)));
        EXPECT_LT(db, -80) << c.from << " -> " << c.to << " at " << c.hz << " Hz";
    }
}

}  // namespace
