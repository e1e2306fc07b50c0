// The bounds every decoder keeps, the stereo policy, and the WAV family's
// and AIFF's reading of a whole buffer (decoder_wav.cpp, through
// libsndfile), for tests and tools that hold a file in memory.
//
// Stereo policy: a mono file plays on both channels; a stereo file as it is;
// a file with more channels plays its first two. In every standard layout
// those are front left and front right, and taking them keeps the file's
// own levels, which a downmix would not.
//
// Samples become doubles: integers divided by 2^(bits-1), in [-1, 1);
// floats as they are, except that NaN, infinities and subnormals become 0
// and values are clamped to +-kMaxFloatSample (12 dB over full scale), so
// that no hostile file can poison the output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/media/stereo_clip.h"

constexpr int32_t kMaxWavChannels = 64;
constexpr uint32_t kMaxWavRate = 1000000;
constexpr double kMaxFloatSample = 4.0;
constexpr int64_t kMaxClipFrames = int64_t(1) << 26;  // decoded whole: 25 minutes at 44.1 kHz

// Decodes a WAV-family or AIFF file held in bytes whole into clip (emptied
// first). On failure returns false, leaves the clip empty and, when whyNot
// is given, says why in a short phrase.
bool decodeWav(const uint8_t* bytes, size_t size, StereoClip* clip, std::string* whyNot);
