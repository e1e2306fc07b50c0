#include "engine/convert_frames.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void convertFrames(const double* samples, float* left, float* right, int32_t frames) SEMBRO_NONBLOCKING {
    int32_t j = 0;
#if defined(__SSE2__)
    // Four frames a step: two conversions of two doubles each per pair of
    // frames, then one shuffle per channel, so each output gets one store.
    for (; j + 4 <= frames; j += 4) {
        const double* s = samples + 2 * j;
        __m128 ab = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(s)), _mm_cvtpd_ps(_mm_loadu_pd(s + 2)));
        __m128 cd = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(s + 4)), _mm_cvtpd_ps(_mm_loadu_pd(s + 6)));
        _mm_storeu_ps(left + j, _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + j, _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; j < frames; ++j) {
        left[j] = static_cast<float>(samples[2 * j]);
        right[j] = static_cast<float>(samples[2 * j + 1]);
    }
}
