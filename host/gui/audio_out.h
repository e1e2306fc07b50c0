// Where the gui command's audio goes: the default sound device, or a WAV
// file written at the pace of real time when no device opens.
#pragma once
#include <windows.h>

#include <mmsystem.h>

#include <string>
#include <vector>

#include "host/render/player.h"
#include "host/render/wav_out.h"

// 16-bit stereo through waveOut, a few blocks queued ahead.
class WaveOutSink final : public BlockSink {
public:
    ~WaveOutSink() override;
    bool open(double sampleRate);
    bool writeBlock(const float* left, const float* right, int32_t frames) override;
    void close();

private:
    static constexpr int kBuffers = 8;
    HWAVEOUT device_ = nullptr;
    HANDLE done_ = nullptr;
    WAVEHDR headers_[kBuffers] = {};
    std::vector<short> samples_[kBuffers];
    int next_ = 0;
};

// Hands blocks to a WAV file no faster than they would be heard.
class PacedWavSink final : public BlockSink {
public:
    PacedWavSink(WavFileSink* file, double sampleRate) : file_(file), rate_(sampleRate) {}
    bool writeBlock(const float* left, const float* right, int32_t frames) override;

private:
    static constexpr double kLeadSeconds = 0.1;
    WavFileSink* file_;
    double rate_;
    DWORD started_ = 0;
    int64_t frames_ = 0;
};
