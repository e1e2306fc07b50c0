// The resampler's speed where Google Benchmark is not at hand (the 32-bit
// Windows build under Wine): sequential 512-frame reads of a ten-second
// source at another rate, in x real time, against reading it at its own
// rate and against the same filter with its coefficients computed on the
// spot, all measured in this run. Usage: resampler_speed [seconds per case]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/media/resampler.h"
#include "host/media/wav_source.h"
#include "host/media/wav_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

MediaSource* tenSeconds(uint32_t clipRate) {
    std::vector<double> samples(size_t(clipRate) * 10 * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        samples[2 * i] = 0.4 * std::sin(double(i) * 0.05) + 0.1 * std::sin(double(i) * 1.3);
        samples[2 * i + 1] = 0.4 * std::cos(double(i) * 0.031);
    }
    WavLayout layout;
    layout.rate = clipRate;
    std::vector<uint8_t> bytes;
    encodeWav(layout, samples.data(), int64_t(samples.size() / 2), &bytes);
    return openWavSourceFromBytes(bytes.data(), bytes.size(), nullptr);
}

// Audio seconds read per wall second.
double sourceSpeed(uint32_t clipRate, double rate, double seconds) {
    MediaSource* source = tenSeconds(clipRate);
    std::vector<double> out(2 * 512);
    double position = 0;
    int64_t frames = 0;
    Clock::time_point start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (int k = 0; k < 64; ++k) {
            SourceBlock block = {};
            block.startSeconds = position;
            block.rate = rate;
            block.channels = 2;
            block.framesWanted = 512;
            block.samples = out.data();
            source->readBlock(&block);
            position = block.framesDone < 512 ? 0 : position + block.framesDone / rate;
            frames += block.framesDone;
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    source->destroy();
    return double(frames) / rate / elapsed;
}

double onTheSpotSpeed(double clipRate, double rate, double seconds) {
    RateGrid grid;
    makeRateGrid(clipRate, rate, &grid);
    const int64_t capacity = 1 << 16;
    std::vector<double> window(size_t(capacity + kMaxTaps) * 2);
    for (size_t i = 0; i < window.size(); ++i) window[i] = std::sin(double(i) * 0.01);
    FrameRing ring{window.data(), capacity};
    std::vector<double> out(2 * 512);
    int64_t n = 0, frames = 0;
    Clock::time_point start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        frames += readGridFrames(grid, nullptr, ring, n, 512, INT64_MAX, out.data());
        n = (n + 512) % 20000;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return double(frames) / rate / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (!(seconds > 0)) seconds = 1.0;
    struct Case {
        uint32_t from;
        double to;
    } cases[] = {{48000, 44100}, {44100, 48000}, {22050, 44100}, {96000, 44100}, {44100, 44100.5}};
    double copy = sourceSpeed(44100, 44100, seconds);
    double spot = onTheSpotSpeed(48000, 44100, seconds);
    std::printf("reference: own rate %.0f x real time; 48000 -> 44100 on the spot %.1f x real time\n", copy, spot);
    std::printf("%-18s %14s %12s %14s\n", "rates", "x real time", "/ own rate", "/ on the spot");
    for (const Case& c : cases) {
        double speed = sourceSpeed(c.from, c.to, seconds);
        std::printf("%6u -> %-8g %14.0f %12.3f %14.1f\n", c.from, c.to, speed, speed / copy, speed / spot);
    }
    return 0;
}
