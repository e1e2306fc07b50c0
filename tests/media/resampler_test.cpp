#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <soxr.h>

#include "host/media/resampler.h"
#include "host/media/media_source.h"
#include "host/media/wav_writer.h"

namespace {

const double kPi = 3.14159265358979323846;

// A clip whose channels hold two different signals, as a 64-bit float WAV
// source (every value exact), destroyed on scope exit.
struct TestClip {
    std::vector<double> left, right;
    double rate;
    int64_t frames;
    MediaSource* source = nullptr;
    TestClip(int64_t n, double clipRate, double (*l)(int64_t), double (*r)(int64_t), bool mono = false)
        : rate(clipRate), frames(n) {
        std::vector<double> interleaved;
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
        source = openMediaSourceFromBytes(bytes.data(), bytes.size(), &why);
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

double toneHz, toneRate, toneAmplitude = 0.5;
double tone(int64_t i) { return toneAmplitude * std::sin(2 * kPi * toneHz * double(i) / toneRate); }

std::vector<double> resampledTone(double clipRate, double rate, double hz, double amplitude) {
    toneHz = hz;
    toneRate = clipRate;
    toneAmplitude = amplitude;
    TestClip clip(int64_t(clipRate), clipRate, tone, tone, true);  // one second
    return readAll(clip, rate);
}

// The tone at hz fitted to the left channel away from the clip's edges (where
// the signal counts as silent beyond them): its amplitude, and the RMS of
// what is left once it is taken out.
struct ToneFit {
    double amplitude = 0, residualRms = 0;
};

ToneFit fitTone(const std::vector<double>& out, double rate, double hz) {
    int64_t n = int64_t(out.size() / 2);
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int64_t j = n / 10; j < n - n / 10; ++j) {
        double s = std::sin(2 * kPi * hz * double(j) / rate), c = std::cos(2 * kPi * hz * double(j) / rate);
        ss += s * s, cc += c * c, sc += s * c, ys += out[2 * j] * s, yc += out[2 * j] * c;
    }
    double det = ss * cc - sc * sc, a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double residual = 0;
    int64_t count = 0;
    for (int64_t j = n / 10; j < n - n / 10; ++j, ++count) {
        double fitted = a * std::sin(2 * kPi * hz * double(j) / rate) + b * std::cos(2 * kPi * hz * double(j) / rate);
        residual += (out[2 * j] - fitted) * (out[2 * j] - fitted);
        EXPECT_EQ(out[2 * j], out[2 * j + 1]);
    }
    return {std::hypot(a, b), std::sqrt(residual / double(count))};
}

// dBFS of an RMS, a full-scale sine being 0 dBFS.
double dbfs(double rms) { return 20 * std::log10(rms * std::sqrt(2.0)); }

// The case the host meets most: 48 kHz files played at 44.1 kHz. The tone
// keeps its level, and everything else, aliases, images and noise taken
// together, stays below -100 dBFS.
TEST(Resampler, ToneFrom48kTo44k1KeepsItsLevelAndAddsNothingAudible) {
    std::vector<double> out = resampledTone(48000, 44100, 1000, 0.891);  // -1 dBFS
    ASSERT_EQ(int64_t(out.size() / 2), 44100);
    ToneFit fit = fitTone(out, 44100, 1000);
    EXPECT_NEAR(20 * std::log10(fit.amplitude / 0.891), 0.0, 0.001);
    EXPECT_LT(dbfs(fit.residualRms), -100);
}

// The output stands on the grid: frame n is the clip at n * clipRate / rate,
// with the filter's delay taken out. Near the passband's edge the filter's
// own roll-off leaves a little more.
TEST(Resampler, PassesAudibleTonesOnTheGridWithSmallError) {
    struct Case {
        double from, to, hz, maxDbfs;
    } cases[] = {
        {44100, 48000, 1000, -90},  {48000, 44100, 1000, -90},  {44100, 48000, 10000, -90},
        {44100, 48000, 18000, -78}, {22050, 44100, 5000, -90},  {96000, 44100, 15000, -90},
        {44100, 44100.5, 3000, -90}, {32000, 8000, 2000, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " at " + std::to_string(c.hz));
        std::vector<double> out = resampledTone(c.from, c.to, c.hz, 0.5);
        int64_t n = int64_t(out.size() / 2);
        double err = 0;
        int64_t count = 0;
        for (int64_t j = n / 10; j < n - n / 10; ++j, ++count) {
            double ideal = 0.5 * std::sin(2 * kPi * c.hz * double(j) / c.to);
            err += (out[2 * j] - ideal) * (out[2 * j] - ideal);
        }
        EXPECT_LT(dbfs(std::sqrt(err / double(count))), c.maxDbfs);
    }
}

TEST(Resampler, AttenuatesTonesAboveTheNewNyquist) {
    struct Case {
        double from, to, hz;
    } cases[] = {{96000, 44100, 30000}, {48000, 44100, 22100}, {48000, 22050, 16000}, {192000, 8000, 6000}};
    for (const Case& c : cases) {
        std::vector<double> out = resampledTone(c.from, c.to, c.hz, 0.5);
        double power = 0;
        int64_t n = int64_t(out.size() / 2);
        for (int64_t j = n / 10; j < n - n / 10; ++j) power += out[2 * j] * out[2 * j];
        EXPECT_LT(dbfs(std::sqrt(power / double(n - 2 * (n / 10)))), -100)
            << c.from << " -> " << c.to << " at " << c.hz << " Hz";
    }
}

// A read that does not follow the last one starts the filter again a little
// before it. On a grid with a short exact period it lands on the samples a
// read from the start gives, within the filter's precision; on any other it
// stands within half a clip frame of its place (a 1 kHz tone shows it).
TEST(Resampler, AJumpLandsOnTheSamplesOfAContinuousRead) {
    TestClip c(3 * 44100, 44100, noiseLike, ramp);
    toneHz = 1000;
    toneRate = 44100;
    toneAmplitude = 0.5;
    TestClip sine(3 * 44100, 44100, tone, tone, true);
    struct Case {
        const TestClip* clip;
        double rate, maxError;
    } cases[] = {{&c, 48000, 1e-4}, {&c, 22050, 1e-4}, {&sine, 44100.5, 0.5 * 2 * kPi * 1000 / 44100 * 0.5 + 1e-4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rate);
        std::vector<double> whole = readAll(*k.clip, k.rate);
        int64_t n = int64_t(whole.size() / 2);
        for (int64_t at : {n * 2 / 3, int64_t(500), n / 2 + 1}) {
            std::vector<double> block(2 * 300);
            ASSERT_EQ(read(k.clip->source, double(at) / k.rate, k.rate, block.data(), 300), 300);
            double worst = 0;
            for (size_t i = 0; i < block.size(); ++i) worst = std::max(worst, std::fabs(block[i] - whole[2 * at + i]));
            EXPECT_LT(worst, k.maxError) << "at " << at;
        }
    }
}

}  // namespace

namespace {

// The whole clip through libsoxr in one call, then silence, with the recipe
// the host uses: the oracle for the glue that feeds it from the window.
std::vector<double> oneCall(const std::vector<double>& interleaved, double clipRate, double rate, size_t outFrames) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_t soxr = soxr_create(clipRate, rate, 2, nullptr, &io, &quality, &runtime);
    std::vector<double> out(2 * outFrames), silence(2 * 4096, 0.0);
    size_t used = 0, made = 0;
    soxr_process(soxr, interleaved.data(), interleaved.size() / 2, &used, out.data(), outFrames, &made);
    EXPECT_EQ(used, interleaved.size() / 2);
    while (made < outFrames) {
        size_t more = 0;
        soxr_process(soxr, silence.data(), 4096, &used, out.data() + 2 * made, outFrames - made, &more);
        made += more;
    }
    soxr_delete(soxr);
    return out;
}

// A file several windows long, read through the window as it refills and
// wraps, gives what libsoxr gives for the whole clip at once.
TEST(Resampler, StreamedReadsOfALongFileMatchOneCallOverTheClip) {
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
    const char* path = "media_test_streamed.wav";
    std::string why;
    ASSERT_TRUE(writeWavFile(path, layout, samples.data(), frames, &why)) << why;
    MediaSource* source = openMediaSource(path, &why);
    ASSERT_NE(source, nullptr) << why;
    std::vector<double> streamed, block(2 * 512);
    double t = 0;
    for (int32_t done = 512; done == 512;) {
        done = read(source, t, 44100, block.data(), 512);
        streamed.insert(streamed.end(), block.begin(), block.begin() + 2 * done);
        t += done / 44100.0;
    }
    source->destroy();
    std::remove(path);

    RateGrid grid;
    ASSERT_TRUE(makeRateGrid(clipRate, 44100, &grid));
    ASSERT_EQ(int64_t(streamed.size() / 2), gridLength(grid, frames));
    std::vector<double> whole = oneCall(samples, clipRate, 44100, streamed.size() / 2);
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(streamed[i], whole[i]) << "sample " << i;
}

}  // namespace
