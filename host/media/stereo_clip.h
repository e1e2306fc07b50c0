// A decoded clip as the stand-in host's sources play it: two channels of
// doubles at the file's own rate, held whole in memory so that reads on the
// audio thread never allocate or touch the disk.
#pragma once
#include <cstdint>

struct StereoClip {
    double* left = nullptr;   // frames samples; null when frames is 0
    double* right = nullptr;  // frames samples; the same block as left for mono files
    int64_t frames = 0;
    double rate = 0;           // frames per second, the file's rate
    int32_t fileChannels = 0;  // channels in the file, before the stereo policy
    bool truncated = false;    // the data ran past the file's end; whole frames kept
};

// Allocates both channels (one shared block when mono). False when memory
// cannot be had; the clip is then left empty.
bool allocateClip(StereoClip* clip, int64_t frames, bool mono);

// Frees the samples; the clip is empty afterwards.
void releaseClip(StereoClip* clip);
