// A sink that streams the player's blocks into a 32-bit float stereo WAV
// file; the header's sizes are written when the file is closed.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "host/player.h"

class WavFileSink final : public BlockSink {
public:
    ~WavFileSink() override;
    bool open(const char* path, double sampleRate, std::string* whyNot);
    bool writeBlock(const float* left, const float* right, int32_t frames) override;
    // Finishes the header. False, with a reason, when any write failed.
    bool close(std::string* whyNot);
    int64_t frames() const { return frames_; }

private:
    bool writeHeader();
    FILE* file_ = nullptr;
    std::string path_;
    double rate_ = 0;
    int64_t frames_ = 0;
    bool failed_ = false;
    std::vector<float> interleaved_;
};
