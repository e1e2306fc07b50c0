// Reading frames at any rate from a window of a clip, addressed by frame.
//
// Frame grid: output frame n of a read at rate R stands at clip position
// n * clipRate / R. When both rates are whole numbers and their reduced
// ratio has a denominator of at most kMaxExactPhases, positions are exact
// fractions and every output frame uses one of a fixed set of phases;
// otherwise positions are doubles and the filter is interpolated between
// neighbouring phases. Every output frame depends on its index only, so
// reads in pieces give the same samples as one long read.
//
// At R == clipRate the clip's samples come out exactly, unfiltered. Other
// rates use a Kaiser-windowed sinc (beta 8, 32 zero crossings per side) with
// its cutoff at 0.92 of the lower Nyquist frequency, each phase normalised
// so that DC passes at unit gain: tone errors near -95 dB, at least 86 dB of
// stopband from the lower Nyquist frequency on. The filter's width is capped
// at kMaxKernelHalfWidth clip frames, so that extreme ratios stay cheap (they
// then alias). The coefficients of each rate pair are computed once into a
// polyphase table, kept while any stream is open; until a table exists, a
// read computes the same coefficients on the spot, giving the same samples
// more slowly.
//
// Reads run on the audio thread: no allocation, locking or I/O there.
// Building a table allocates and takes a lock (user-interface or reader
// thread only).
#pragma once
#include <cstdint>

constexpr double kMaxKernelHalfWidth = 1024;
constexpr int32_t kMaxTaps = 2048;          // taps of the widest filter
constexpr int32_t kClipPadFrames = 1028;    // silent frames a window keeps before and after the clip
constexpr int64_t kMaxExactPhases = 4096;

// The output grid and filter shape of one rate pair.
struct RateGrid {
    double clipRate = 0, rate = 0;
    bool equal = false;  // rate == clipRate: frames are copied
    bool exact = false;  // positions as fractions step / den
    int64_t step = 0, den = 1;  // clipRate / rate = step / den, reduced (exact grids)
    double cutoff = 0;     // of the clip's Nyquist frequency
    double halfWidth = 0;  // in clip frames
    int32_t halfTaps = 0;  // taps before and at the position: ceil(halfWidth)
    int32_t taps = 0;      // multiple of 4, at most kMaxTaps
    int32_t phases = 0;    // table rows: den for exact grids, else interpolation steps
};

// False when the rate is not positive and finite or the clip rate is not.
bool makeRateGrid(double clipRate, double rate, RateGrid* grid);

// Output frames for a clip of clipFrames: those whose position lies before
// the clip's end.
int64_t gridLength(const RateGrid& grid, int64_t clipFrames);

// First clip frame that output frame n reads (its taps run from there for
// grid.taps frames; one frame for equal rates).
int64_t firstTapFrame(const RateGrid& grid, int64_t n);

// A window of interleaved stereo frames: frame f sits at slot
// (f + kClipPadFrames) mod capacity, and the kMaxTaps slots after the last
// one repeat the first ones, so any run of taps is contiguous.
struct FrameRing {
    const double* samples = nullptr;
    int64_t capacity = 0;
};

struct ResampleFilter;

// The table of the grid's rate pair if one has been built, else null.
// Lock-free; any thread.
const ResampleFilter* findResampleFilter(const RateGrid& grid);
// Builds the table (or finds it). Null when the process holds as many
// tables as it keeps. Not on the audio thread.
const ResampleFilter* buildResampleFilter(const RateGrid& grid);
// Frees every table. Only while no read can be using one: the streams
// call it when the last of them closes.
void releaseResampleFilters();

// Writes output frames n0, n0 + 1, ... into out (interleaved stereo) while
// their taps lie before limitFrame, at most count; returns how many. The
// filter may be null (coefficients computed on the spot).
int32_t readGridFrames(const RateGrid& grid, const ResampleFilter* filter, const FrameRing& ring, int64_t n0,
                       int32_t count, int64_t limitFrame, double* out);
