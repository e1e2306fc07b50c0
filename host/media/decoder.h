// One decoder interface over every format the stand-in host plays: WAV
// (RIFF, RF64, Wave64) read here, FLAC, Ogg Vorbis, Ogg Opus and MP3 through
// their reference libraries. A decoder gives frames at its own rate as
// interleaved stereo doubles (the stereo policy of wav_reader.h) from its
// position on, and moves to any frame.
//
// Files are taken by their content, not by their name: the first bytes say
// which decoder reads them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/media/media_file.h"

struct DecoderInfo {
    const char* format = "";  // "WAV", "FLAC", "Ogg Vorbis", "Ogg Opus", "MP3"
    uint32_t rate = 0;
    int32_t channels = 0;     // the file's (the first stream's, when it changes)
    int64_t frames = 0;       // what the header or the library says it holds
    bool truncated = false;   // the header says more than the file holds
    // The length the header stated, when no data could back it and frames
    // holds the real end found at open instead; 0 otherwise.
    int64_t statedFrames = 0;
    // Set by the decoder: the most frames the file's bytes could hold at the
    // stream's densest coding (0: no bound). A header that says more lies.
    int64_t mostFrames = 0;
    // Set by the decoder: the header leaves the length open (a FLAC total of
    // 0, as a streaming encoder writes), so it is found from the data.
    bool lengthUnknown = false;
    bool quick = false;       // set before opening: a check only, the length may be estimated
};

struct DecoderOps {
    const char* format;
    // Does this decoder read a file that starts with head (n bytes, fewer
    // than kSniffBytes only when the file is that short)?
    bool (*claims)(const uint8_t* head, size_t n);
    // Takes the bytes (closed on failure too); false with a reason.
    bool (*open)(MediaBytes* bytes, DecoderInfo* info, void** state, std::string* whyNot);
    // Up to frames stereo frames from the position on; fewer at the end or
    // when the file fails: the frames that decoded.
    int64_t (*read)(void* state, double* stereo, int64_t frames);
    // Moves the position to frame (0 <= frame < info.frames); false when the
    // library cannot.
    bool (*seek)(void* state, int64_t frame);
    void (*close)(void* state);
    // Bytes the decoder holds for its state and buffers, roughly.
    size_t (*heldBytes)(const void* state);
};

struct Decoder {
    const DecoderOps* ops = nullptr;
    void* state = nullptr;
    DecoderInfo info;
    int64_t position = 0;  // the frame the next read gives; -1 when not known
    int64_t ranOutAt = -1; // where the last read stopped short of what it asked, -1 when it did not
};

constexpr size_t kSniffBytes = 64;

// Opens the bytes with the decoder their content names (closed on failure).
// Refuses, with a one-line reason, an empty file, a file no decoder takes,
// and one that holds no frames.
// decoder->info.quick is kept from the caller.
// A length beyond info.mostFrames is not believed: the real end is searched
// by seeking (a few dozen seeks), frames set to it and statedFrames to the
// header's; so is a length the header leaves open. A file where nothing
// decodes is refused.
bool openDecoder(MediaBytes* bytes, Decoder* decoder, std::string* whyNot);
void closeDecoder(Decoder* decoder);

// frames stereo frames from frame `from` on, moving there first when the
// decoder is elsewhere; what does not decode is silence. Returns the frames
// that decoded; a read that ran short sets ranOutAt (a failed move does not).
int64_t decodeFramesAt(Decoder* decoder, int64_t from, int64_t frames, double* stereo);

// After a read ran out at ranOutAt before info.frames: true when the data
// ends there (nothing decodes half a second, 4 s or 30 s later either),
// false for a damaged stretch the decoder passes over, after which the file
// plays on. Moves the decoder.
bool dataEndsAt(Decoder* decoder, int64_t ranOutAt);

// The formats, in the order files are tried, and each library's version.
struct DecoderFormat {
    const char* format;
    const char* extensions;  // ";"-separated, lower case
    const char* library;
};
const DecoderFormat* decoderFormats(int32_t* count);

// Sample cleaning shared by the decoders: NaN, infinities and subnormals
// become 0, and values are bounded to +-kMaxFloatSample.
double cleanSample(double v);
double cleanSample(float v);

// n frames of `channels` interleaved floats into stereo: the left and right
// channels at the given indexes (the same index for mono).
void floatsToStereo(const float* in, int64_t n, int32_t channels, int32_t left, int32_t right, double* out);

// The decoders, each in its own file.
extern const DecoderOps kWavDecoder;
extern const DecoderOps kFlacDecoder;
extern const DecoderOps kVorbisDecoder;
extern const DecoderOps kOpusDecoder;
extern const DecoderOps kMp3Decoder;
