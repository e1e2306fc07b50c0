// A sink that streams the player's blocks into a stereo WAV file: 32-bit
// float (the plain float tag with a fact chunk, as common tools expect it),
// or 24-bit or 16-bit integer PCM. The header's sizes are brought up to
// date every few seconds of audio and when the file is closed, so a render
// that is killed leaves a file that plays up to its last few seconds.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/player.h"

enum class WavSampleFormat { Float32, Int24, Int16 };

// "f32", "s24" or "s16"; false for anything else.
bool parseWavSampleFormat(const std::string& text, WavSampleFormat* format);

// The header for `frames` stereo frames: 58 bytes for float, 44 for PCM.
std::vector<uint8_t> wavHeader(WavSampleFormat format, uint32_t rate, int64_t frames);

// Float samples to integer PCM, clamped at full scale. 24-bit rounds to the
// nearest step; 16-bit adds triangular dither of +-1 step from `ditherState`
// (a xorshift32 state, never 0) before rounding.
int32_t toInt24(float sample);
int32_t toInt16Dithered(float sample, uint32_t* ditherState);

class WavFileSink final : public BlockSink {
public:
    static constexpr double kHeaderEverySeconds = 5.0;

    ~WavFileSink() override;
    bool open(const char* path, double sampleRate, std::string* whyNot,
              WavSampleFormat format = WavSampleFormat::Float32);
    bool writeBlock(const float* left, const float* right, int32_t frames) override;
    // Finishes the header. False, with a reason, when any write failed.
    bool close(std::string* whyNot);
    int64_t frames() const { return frames_; }

private:
    bool writeHeader();
    bool refreshHeader();
    int32_t bytesPerFrame() const;
    FILE* file_ = nullptr;
    std::string path_;
    std::string failure_;  // the system's reason for the first failed write
    WavSampleFormat format_ = WavSampleFormat::Float32;
    double rate_ = 0;
    int64_t frames_ = 0;
    int64_t headerFrames_ = 0;  // what the header in the file says
    bool failed_ = false;
    uint32_t dither_ = 0x9E3779B9u;  // fixed: the same render gives the same file
    std::vector<uint8_t> bytes_;
};
