// Reading frames at any rate from a window of a clip, addressed by frame,
// through libsoxr.
//
// Frame grid: output frame n of a read at rate R stands at clip position
// n * clipRate / R. At R == clipRate the clip's samples come out exactly,
// unfiltered. Other rates go through libsoxr's "high quality" recipe
// (SOXR_HQ: 20-bit precision, linear phase, passband flat to 91.3 % of the
// lower Nyquist frequency, aliasing rejected from its Nyquist frequency on),
// its delay removed so that output frame 0 stands at clip frame 0, and
// bounded to +-kMaxFloatSample like every decoded sample (the filter rings
// over a clip's peaks).
//
// A resampler carries the filter's history from one read to the next, so
// sequential reads give the samples of one long read. A read that does not
// follow the last one (a jump) starts the filter again from silence a
// little before it (kRestartFrames output frames, discarded), at a clip
// frame that lies on the output grid when the ratio is a fraction with a
// denominator of at most kMaxExactPhases, so that the samples after a jump
// differ from a continuous read's only below the filter's precision. Other
// pairs (a rate that is no whole number) restart within half a clip frame
// of the grid.
//
// Reads run on the audio thread and allocate nothing once the resampler
// exists, except a jump, when libsoxr rebuilds its state. Opening one
// allocates (its filter tables).
#pragma once
#include <cstdint>

constexpr int32_t kClipPadFrames = 1028;  // silent frames a window keeps before and after the clip
constexpr int64_t kMaxExactPhases = 4096;
constexpr int32_t kRestartFrames = 1024;
constexpr int32_t kFeedFrames = 256;      // clip frames handed to libsoxr at a time

// The output grid of one rate pair.
struct RateGrid {
    double clipRate = 0, rate = 0;
    bool equal = false;  // rate == clipRate: frames are copied
    bool exact = false;  // clipRate / rate = step / den, reduced, den at most kMaxExactPhases
    int64_t step = 0, den = 1;
};

// False when the rate is not positive and finite or the clip rate is not.
bool makeRateGrid(double clipRate, double rate, RateGrid* grid);

// Output frames for a clip of clipFrames: those whose position lies before
// the clip's end.
int64_t gridLength(const RateGrid& grid, int64_t clipFrames);

// A window of interleaved stereo frames: frame f sits at slot
// (f + kClipPadFrames) mod capacity.
struct FrameRing {
    const double* samples = nullptr;
    int64_t capacity = 0;
};

struct Resampler;

// A resampler for the grid (null for equal rates, which need none, or when
// memory cannot be had). Not on the audio thread where it can be helped.
Resampler* openResampler(const RateGrid& grid);
void closeResampler(Resampler* resampler);

// First clip frame a read of output frames from n on needs in the window.
int64_t firstNeededFrame(const RateGrid& grid, const Resampler* resampler, int64_t n);

// Writes output frames n0, n0 + 1, ... into out (interleaved stereo) while
// the clip frames they need lie before limitFrame (frames outside
// [0, clipFrames) count as silence and are always there), at most count;
// returns how many. The resampler may be null only for equal rates.
int32_t readGridFrames(const RateGrid& grid, Resampler* resampler, const FrameRing& ring, int64_t clipFrames,
                       int64_t n0, int32_t count, int64_t limitFrame, double* out);
