/*
 * Splits interleaved stereo doubles into two float channels; a count of zero writes nothing.
 */
#include "engine/convert_frames.h"

void convertFrames(const double* samples, float* left, float* right, int32_t frames) SEMBRO_NONBLOCKING {
    for (int32_t j = 0; j < frames; ++j) {
        left[j] = static_cast<float>(samples[2 * j]);
        right[j] = static_cast<float>(samples[2 * j + 1]);
    }
}
