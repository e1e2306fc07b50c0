#include "host/wav_out.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBytesPerFrame = kChannels * 4;
constexpr int64_t kMaxFrames = (0xFFFFFFFFu - kHeaderBytes) / kBytesPerFrame;  // RIFF sizes are 32 bits

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

}  // namespace

WavFileSink::~WavFileSink() { close(nullptr); }

bool WavFileSink::open(const char* path, double sampleRate, std::string* whyNot) {
    path_ = path;
    rate_ = sampleRate;
    frames_ = 0;
    failed_ = false;
    file_ = std::fopen(path, "wb");
    if (!file_ || !writeHeader()) {
        if (whyNot) *whyNot = std::string("cannot write ") + path;
        return false;
    }
    return true;
}

bool WavFileSink::writeHeader() {
    uint32_t dataBytes = uint32_t(frames_ * kBytesPerFrame);
    uint32_t rate = uint32_t(rate_);
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, kHeaderBytes - 8 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, kFormatFloat);
    put16(h + 22, kChannels);
    put32(h + 24, rate);
    put32(h + 28, rate * kBytesPerFrame);
    put16(h + 32, kBytesPerFrame);
    put16(h + 34, 32);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h;
}

bool WavFileSink::writeBlock(const float* left, const float* right, int32_t frames) {
    if (!file_ || failed_) return false;
    if (frames_ + frames > kMaxFrames) {
        failed_ = true;
        return false;
    }
    interleaved_.resize(size_t(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        interleaved_[2 * i] = left[i];
        interleaved_[2 * i + 1] = right[i];
    }
    // Little-endian floats: the only byte order this host runs on.
    if (std::fwrite(interleaved_.data(), sizeof(float), interleaved_.size(), file_) != interleaved_.size()) {
        failed_ = true;
        return false;
    }
    frames_ += frames;
    return true;
}

bool WavFileSink::close(std::string* whyNot) {
    if (!file_) return !failed_;
    bool ok = !failed_ && writeHeader();
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) {
        failed_ = true;
        if (whyNot) *whyNot = "cannot write " + path_ + (frames_ >= kMaxFrames ? " (longer than a WAV file holds)" : "");
    }
    return ok;
}
