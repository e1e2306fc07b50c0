// Interleaved double frames to the host's two float outputs.
#pragma once
#include <cstdint>

#include "engine/realtime.h"

// Frame j goes to left[j] (samples[2j]) and right[j] (samples[2j + 1]),
// each rounded to nearest.
void convertFrames(const double* samples, float* left, float* right, int32_t frames) SEMBRO_NONBLOCKING;
