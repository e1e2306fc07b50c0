// Reads a clip at any rate, addressed by time, with no state between reads.
//
// Frame grid: a read at rate R starting at t seconds begins at output frame
// n0 = llround(t * R), and output frame n stands at clip position
// n * clipRate / R. Because every output frame depends on its index only,
// a caller that advances t by framesDone / R after each read gets the same
// samples, with none lost or doubled, as from one long read.
//
// At R == clipRate the clip's samples come out exactly, unfiltered. Other
// rates use a Kaiser-windowed sinc (beta 8, 32 zero crossings per side) with
// its cutoff at 0.92 of the lower Nyquist frequency: at 44.1 kHz, within
// 0.001 dB to 18 kHz, -3 dB at 20 kHz, tone errors near -95 dB, and at
// least 85 dB of stopband from the lower Nyquist frequency on. Its width is
// capped at kMaxKernelHalfWidth clip frames, so that extreme ratios stay
// cheap (they then alias); every ordinary rate pair is far from the cap.
// Outside the clip the signal counts as silence.
//
// Runs on the audio thread: no allocation, locking or I/O.
#pragma once
#include <cstdint>

#include "host/media/stereo_clip.h"

constexpr double kMaxKernelHalfWidth = 1024;

// Output frames in the whole clip at rate: those whose position lies
// before the clip's end. 0 for a rate that is not positive and finite.
int64_t resampledLength(const StereoClip& clip, double rate);

// Writes up to framesWanted interleaved stereo frames from startSeconds at
// rate into out and returns how many: fewer at the end, 0 past it and for a
// negative or NaN start, a rate that is not positive and finite, or a null out.
int32_t readResampled(const StereoClip& clip, double startSeconds, double rate, double* out, int32_t framesWanted);
