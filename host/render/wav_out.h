// A sink that streams the player's blocks into a stereo WAV file: 32-bit
// float (the plain float tag with a fact chunk, as common tools expect it),
// or 24-bit or 16-bit integer PCM. The header's sizes are brought up to
// date every few seconds of audio and when the file is closed, so a render
// that is killed leaves a file that plays up to its last few seconds. A
// write that fails (a full disk) ends the file at the last whole frame
// written, with a header to match, and close() says it is incomplete.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/render/player.h"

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

    // Tests: writes fail with a full disk once the file would pass this
    // many bytes; -1 (the default) never.
    void setWriteLimitForTests(int64_t bytes) { writeLimit_ = bytes; }

private:
    bool writeAt(int64_t offset, const uint8_t* data, size_t size);
    bool writeHeader(int64_t frames);
    bool flushSamples();
    bool refreshHeader();
    void endAtLastWholeFrame();
    int32_t bytesPerFrame() const;
    void* file_ = nullptr;  // the system's handle
    std::string path_;
    std::string failure_;  // the system's reason for the first failed write
    int64_t framesOnDisk_ = 0;  // whole frames the system has taken
    int64_t writeLimit_ = -1;
    WavSampleFormat format_ = WavSampleFormat::Float32;
    double rate_ = 0;
    int64_t frames_ = 0;
    int64_t headerFrames_ = 0;  // what the header in the file says
    bool failed_ = false;
    uint32_t dither_ = 0x9E3779B9u;  // fixed: the same render gives the same file
    std::vector<uint8_t> bytes_;  // samples not handed to the system yet
};
