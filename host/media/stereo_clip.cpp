/*
 * Allocates and frees a clip's samples, keeping frames at 0 until both channels exist and freeing
 * the block that mono channels share only once.
 */
#include "host/media/stereo_clip.h"

#include <cstdlib>

bool allocateClip(StereoClip* clip, int64_t frames, bool mono) {
    releaseClip(clip);
    // Zero frames succeed without any memory; a negative count fails.
    if (frames <= 0) return frames == 0;
    // Callers cap frames, so the byte count fits a 32-bit size_t too.
    size_t bytes = size_t(frames) * sizeof(double);
    clip->left = static_cast<double*>(std::malloc(bytes));
    clip->right = mono ? clip->left : static_cast<double*>(std::malloc(bytes));
    if (!clip->left || !clip->right) {
        releaseClip(clip);
        return false;
    }
    clip->frames = frames;
    return true;
}

void releaseClip(StereoClip* clip) {
    if (clip->right != clip->left) std::free(clip->right);
    std::free(clip->left);
    clip->left = nullptr;
    clip->right = nullptr;
    clip->frames = 0;
}
