/*
 * Converts blocks of float samples to the chosen WAV format and writes them through the Windows
 * file API. open() puts down a header for zero frames; writeBlock() converts into bytes_, and
 * refreshHeader() passes that buffer to the file and rewrites the header from time to time.
 * Progress is held in three counts: frames_ accepted, framesOnDisk_ written and headerFrames_
 * stated by the header, with samples going out before the header that counts them. A failed write
 * sets failed_, after which blocks are refused and close(), which the destructor also calls, cuts
 * the file to what was written.
 */
#include "host/render/wav_out.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/cli/file_messages.h"
#include "host/media/le_bytes.h"

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kChannels = 2;

uint32_t bitsOf(WavSampleFormat format) {
    return format == WavSampleFormat::Float32 ? 32 : format == WavSampleFormat::Int24 ? 24 : 16;
}

// Must equal the length wavHeader() builds, since samples start at this offset: 12 bytes for RIFF,
// 24 for fmt and 8 for data make 44; float has a 26-byte fmt and a 12-byte fact, making 58.
size_t headerBytes(WavSampleFormat format) { return format == WavSampleFormat::Float32 ? 58 : 44; }

// One xorshift32 step.
uint32_t nextDitherWord(uint32_t* state) {
    // A zero state would stay zero through all three steps; a nonzero one never becomes zero.
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

// The difference of two uniform draws in [0, 1), each a word over 2^32:
// triangular from -1 to 1 step. Both words are exact as doubles, and so is
// their difference, so the signed conversion (cheaper than the unsigned one)
// gives the same value as dividing each word first.
double triangularDither(uint32_t* state) {
    // Flipping the top bit moves each word down by 2^31, which cancels in the difference: words 3
    // and 1 still differ by 2.
    int32_t first = int32_t(nextDitherWord(state) ^ 0x80000000u);
    int32_t second = int32_t(nextDitherWord(state) ^ 0x80000000u);
    return (double(first) - double(second)) * (1.0 / 4294967296.0);
}

// Nearest integer, halves away from zero, for |x| < 2^31: what lround
// gives, without a library call. The part after the point is exact.
int32_t roundHalfAway(double x) {
    // The cast drops the fraction toward zero: -2.5 gives whole -2 and rest -0.5, so the result is
    // -3.
    int32_t whole = int32_t(x);
    double rest = x - double(whole);
    return whole + int32_t(rest >= 0.5) - int32_t(rest <= -0.5);
}

int32_t clampedRound(double scaled, int32_t low, int32_t high) {
    if (!(scaled >= low)) return low;  // NaN too: silence would hide it, full scale shows it
    // Positive full scale is one step too high for the integer: 1.0 times 32768 becomes 32767. The
    // limits also keep the cast in roundHalfAway() within range.
    if (scaled >= high) return high;
    return roundHalfAway(scaled);
}

// A block at a time, interleaved left and right, little-endian.
using ConvertBlock = void (*)(const float* left, const float* right, int32_t frames, uint32_t* dither, uint8_t* out);

void putFloat32(uint8_t* out, float sample) {
    uint32_t bits;
    std::memcpy(&bits, &sample, 4);
    out[0] = uint8_t(bits);
    out[1] = uint8_t(bits >> 8);
    out[2] = uint8_t(bits >> 16);
    out[3] = uint8_t(bits >> 24);
}

void convertFloat32(const float* left, const float* right, int32_t frames, uint32_t*, uint8_t* out) {
    for (int32_t i = 0; i < frames; ++i, out += 8) {
        putFloat32(out, left[i]);
        putFloat32(out + 4, right[i]);
    }
}

void putInt24(uint8_t* out, int32_t v) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
}

void convertInt24(const float* left, const float* right, int32_t frames, uint32_t*, uint8_t* out) {
    for (int32_t i = 0; i < frames; ++i, out += 6) {
        putInt24(out, toInt24(left[i]));
        putInt24(out + 3, toInt24(right[i]));
    }
}

void putInt16(uint8_t* out, int32_t v) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
}

// Draws for left before right, two words per sample, and hands the state on to the next block, so
// the output does not depend on the block size.
void convertInt16(const float* left, const float* right, int32_t frames, uint32_t* dither, uint8_t* out) {
    uint32_t state = *dither;  // kept in a register for the block
    for (int32_t i = 0; i < frames; ++i, out += 4) {
        putInt16(out, toInt16Dithered(left[i], &state));
        putInt16(out + 2, toInt16Dithered(right[i], &state));
    }
    *dither = state;
}

const ConvertBlock kConvert[] = {convertFloat32, convertInt24, convertInt16};  // by WavSampleFormat

}  // namespace

bool parseWavSampleFormat(const std::string& text, WavSampleFormat* format) {
    static const struct {
        const char* name;
        WavSampleFormat format;
    } kNames[] = {{"f32", WavSampleFormat::Float32}, {"s24", WavSampleFormat::Int24}, {"s16", WavSampleFormat::Int16}};
    for (const auto& n : kNames)
        if (text == n.name) {
            *format = n.format;
            return true;
        }
    return false;
}

std::vector<uint8_t> wavHeader(WavSampleFormat format, uint32_t rate, int64_t frames) {
    const bool isFloat = format == WavSampleFormat::Float32;
    const uint32_t bits = bitsOf(format), align = kChannels * bits / 8;
    // Fits 32 bits because writeBlock() stops at the RIFF limit. One second of 16-bit at 44100 Hz
    // is 44100 * 4 = 176400 bytes; the RIFF size leaves out the file's first 8 bytes, giving
    // 176436.
    const uint32_t dataBytes = uint32_t(frames * align);
    std::vector<uint8_t> h;
    putTag(&h, "RIFF");
    put32(&h, uint32_t(headerBytes(format) - 8 + dataBytes));
    putTag(&h, "WAVE");
    putTag(&h, "fmt ");
    put32(&h, isFloat ? 18 : 16);
    put16(&h, isFloat ? kTagFloat : kTagPcm);
    put16(&h, kChannels);
    put32(&h, rate);
    put32(&h, rate * align);
    put16(&h, align);
    put16(&h, bits);
    if (isFloat) {
        put16(&h, 0);  // cbSize: no extension
        putTag(&h, "fact");
        put32(&h, 4);
        put32(&h, uint32_t(frames));  // frames per channel
    }
    putTag(&h, "data");
    put32(&h, dataBytes);
    return h;
}

int32_t toInt24(float sample) { return clampedRound(double(sample) * 8388608.0, -8388608, 8388607); }

// Dither goes in before rounding and clamping, so a zero sample can come out as -1, 0 or 1 and a
// full-scale one stays in range.
int32_t toInt16Dithered(float sample, uint32_t* ditherState) {
    return clampedRound(double(sample) * 32768.0 + triangularDither(ditherState), -32768, 32767);
}

WavFileSink::~WavFileSink() { close(nullptr); }

int32_t WavFileSink::bytesPerFrame() const { return int32_t(kChannels * bitsOf(format_) / 8); }

bool WavFileSink::open(const char* path, double sampleRate, std::string* whyNot, WavSampleFormat format) {
    close(nullptr);
    path_ = path;
    rate_ = sampleRate;
    format_ = format;
    frames_ = 0;
    framesOnDisk_ = 0;
    headerFrames_ = 0;
    failed_ = false;
    failure_.clear();
    bytes_.clear();
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (whyNot) *whyNot = "cannot create " + shownPath(path_) + ": " + systemReason(GetLastError());
        return false;
    }
    file_ = file;
    if (!writeHeader(0)) {
        if (whyNot) *whyNot = "cannot write " + shownPath(path_) + ": " + failure_ + "; it holds no audio";
        CloseHandle(file);
        file_ = nullptr;
        return false;
    }
    return true;
}

// False, with failure_ set from the system, when not every byte went out.
bool WavFileSink::writeAt(int64_t offset, const uint8_t* data, size_t size) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD error = 0;
    // Every call seeks, because header rewrites move the file pointer away from the end.
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) error = GetLastError();
    while (!error && size > 0) {
        // WriteFile takes a 32-bit size, so a buffer goes out in pieces of at most 16 MiB; after a
        // short write the loop continues with the rest.
        DWORD piece = size < (1u << 24) ? DWORD(size) : (1u << 24), put = 0;
        if (writeLimit_ >= 0 && offset + int64_t(piece) > writeLimit_) {
            DWORD room = offset < writeLimit_ ? DWORD(writeLimit_ - offset) : 0;
            if (room > 0) WriteFile(file_, data, room, &put, nullptr);
            error = ERROR_DISK_FULL;
        } else if (!WriteFile(file_, data, piece, &put, nullptr)) {
            error = GetLastError();
        } else if (put == 0) {
            // A success that wrote nothing would otherwise repeat forever.
            error = ERROR_DISK_FULL;
        }
        data += put;
        size -= put;
        offset += put;
    }
    if (!error) return true;
    if (failure_.empty()) failure_ = systemReason(error);
    return false;
}

bool WavFileSink::writeHeader(int64_t frames) {
    std::vector<uint8_t> h = wavHeader(format_, uint32_t(rate_), frames);
    if (!writeAt(0, h.data(), h.size())) return false;
    headerFrames_ = frames;
    return true;
}

bool WavFileSink::flushSamples() {
    if (bytes_.empty()) return true;
    const int64_t at = int64_t(headerBytes(format_)) + framesOnDisk_ * bytesPerFrame();
    bool ok = writeAt(at, bytes_.data(), bytes_.size());
    // Counted only when the whole buffer went out. After a failure the count stays at the last
    // complete flush, which is where endAtLastWholeFrame() cuts.
    if (ok) framesOnDisk_ += int64_t(bytes_.size()) / bytesPerFrame();
    bytes_.clear();
    return ok;
}

// The sizes as far as written, handed to the system, then on at the end.
bool WavFileSink::refreshHeader() {
    // Waits for 5 s of audio or 1 MiB of samples, whichever comes first. Float at 44100 Hz reaches
    // 1 MiB after 131072 frames, about 3 s, and is flushed without a new header; 16-bit needs only
    // 882000 bytes for 5 s, so its header comes due first.
    if (frames_ - headerFrames_ < int64_t(kHeaderEverySeconds * rate_) && bytes_.size() < (1u << 20)) return true;
    bool due = frames_ - headerFrames_ >= int64_t(kHeaderEverySeconds * rate_);
    if (flushSamples() && (!due || writeHeader(framesOnDisk_))) return true;
    failed_ = true;
    return false;
}

// After a failed write: the file cut after its last whole frame and a
// header that says so, so that what was written still plays.
void WavFileSink::endAtLastWholeFrame() {
    LARGE_INTEGER end;
    end.QuadPart = int64_t(headerBytes(format_)) + framesOnDisk_ * bytesPerFrame();
    // SetEndOfFile cuts at the current position, hence the seek.
    if (SetFilePointerEx(file_, end, nullptr, FILE_BEGIN)) SetEndOfFile(file_);
    std::string reason = failure_;
    writeHeader(framesOnDisk_);
    failure_ = reason;
}

bool WavFileSink::writeBlock(const float* left, const float* right, int32_t frames) {
    if (!file_ || failed_) return false;
    const int64_t maxFrames = int64_t(0xFFFFFFFFu - headerBytes(format_)) / bytesPerFrame();  // RIFF sizes are 32 bits
    // A block that would pass the limit is refused whole. For float the limit is 536870904 frames,
    // about 3.4 hours at 44100 Hz.
    if (frames_ + frames > maxFrames) {
        failed_ = true;
        failure_ = "longer than a WAV file holds";
        return false;
    }
    const size_t at = bytes_.size();
    bytes_.resize(at + size_t(frames) * size_t(bytesPerFrame()));
    kConvert[int(format_)](left, right, frames, &dither_, bytes_.data() + at);
    frames_ += frames;
    return refreshHeader();
}

bool WavFileSink::close(std::string* whyNot) {
    if (!file_) return !failed_;
    // The order matters: flushSamples() raises framesOnDisk_, which the header then states. A sink
    // that has already failed goes straight to the cut.
    bool ok = !failed_ && flushSamples() && writeHeader(framesOnDisk_);
    if (!ok) endAtLastWholeFrame();
    // The close is attempted either way, but its error is reported only when no earlier failure
    // has given a reason.
    if (!CloseHandle(file_) && ok) {
        ok = false;
        failure_ = systemReason(GetLastError());
    }
    file_ = nullptr;
    if (!ok) {
        failed_ = true;
        char kept[96];
        std::snprintf(kept, sizeof kept, "; it is incomplete, holding the first %.3f s", framesOnDisk_ / rate_);
        if (whyNot) *whyNot = "cannot write " + shownPath(path_) + ": " + failure_ + kept;
    }
    return ok;
}
