// RIFF/WAVE decoding, for the stand-in host's sources: the header of a file
// or buffer, its frames as they are read, or a whole buffer at once.
//
// Containers: RIFF, and for recordings over 4 GiB RF64 (also as BW64) and
// Wave64.
//
// Formats: integer PCM of 8 (unsigned), 16, 24 and 32 bits, IEEE float of
// 32 and 64 bits, either as plain format tags (1, 3) or as
// WAVE_FORMAT_EXTENSIBLE with the PCM or float subformat; 1 to 64 channels;
// 1 to 1,000,000 frames per second; any length (at most kMaxClipFrames
// frames when decoded whole).
//
// Stereo policy: a mono file plays on both channels; a stereo file as it is;
// a file with more channels plays its first two. In every standard layout
// those are front left and front right, and taking them keeps the file's
// own levels, which a downmix would not.
//
// Samples become doubles: integers divided by 2^(bits-1), in [-1, 1);
// floats as they are, except that NaN, infinities and subnormals become 0 and values
// are clamped to +-kMaxFloatSample (12 dB over full scale), so that no
// hostile file can poison the output. Every other value converts exactly.
//
// A data chunk that runs past the end of the file is read as far as whole
// frames go and the clip is marked truncated. Everything else that is not
// as laid down is rejected with a reason. The header is judged by the chunk
// headers and the fmt chunk alone, so refusing a file reads no sample data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/media/media_file.h"
#include "host/media/stereo_clip.h"

constexpr int32_t kMaxWavChannels = 64;
constexpr uint32_t kMaxWavRate = 1000000;
constexpr double kMaxFloatSample = 4.0;
constexpr int64_t kMaxClipFrames = int64_t(1) << 26;  // decoded whole: 25 minutes at 44.1 kHz
constexpr int32_t kMaxWavChunks = 4096;               // far more than any writer makes

// What a file's header says, and where its samples are.
struct WavHeader {
    uint16_t tag = 0;  // 1 integer PCM or 3 float, once resolved
    int32_t channels = 0;
    uint32_t rate = 0;
    int32_t blockAlign = 0;
    int32_t bits = 0;
    uint64_t dataOffset = 0;
    int64_t frames = 0;      // whole frames present in the file
    bool truncated = false;  // the data chunk ran past the end, or ended inside a frame
};

// Reads the chunk headers and the fmt chunk, no sample data. False, with a
// reason, for anything this host does not play.
bool readWavHeader(MediaBytes* bytes, WavHeader* header, std::string* whyNot);

// frames raw frames into interleaved stereo doubles, by the stereo policy.
void decodeWavFrames(const uint8_t* raw, int64_t frames, const WavHeader& format, double* stereo);

// Decodes bytes whole into clip (emptied first). On failure returns false, leaves
// the clip empty and, when whyNot is given, says why in a short phrase.
bool decodeWav(const uint8_t* bytes, size_t size, StereoClip* clip, std::string* whyNot);
