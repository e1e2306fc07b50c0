/*
 * Streams stereo blocks into a WAV file through libsndfile, whose file access is routed back into
 * the sink so that a disk error is caught with the system's reason. open finds where the samples
 * begin, writeBlock converts frames into a byte buffer, and refreshHeader passes the buffer on and
 * renews the sizes from time to time. After a failure further blocks are refused, and close cuts
 * the file to its last whole frame before libsndfile finishes the header.
 */
#include "host/wav_out.h"

#include <windows.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/file_messages.h"

namespace {

constexpr uint16_t kChannels = 2;

uint32_t bitsOf(WavSampleFormat format) {
    return format == WavSampleFormat::Float32 ? 32 : format == WavSampleFormat::Int24 ? 24 : 16;
}

// Uniform in [0, 1).
double nextUniform(uint32_t* state) {
    // A state of zero would stay zero through every shift, so the seed must be nonzero.
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x / 4294967296.0;
}

int32_t clampedRound(double scaled, int32_t low, int32_t high) {
    if (!(scaled >= low)) return low;  // NaN too: silence would hide it, full scale shows it
    if (scaled >= high) return high;
    return int32_t(std::lround(scaled));
}

// Low byte first, as WAV wants, whatever the machine's own order: -2 in 3 bytes goes out as FE FF
// FF. The cast to unsigned keeps the shift well defined for negative values.
void putSample(std::vector<uint8_t>* out, int32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

}  // namespace

// The match is exact, case included; *format is left alone when nothing matches.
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

// 0.5 gives 4194304; 1.0 scales to 8388608, one step too many, and is clamped to 8388607.
int32_t toInt24(float sample) { return clampedRound(double(sample) * 8388608.0, -8388608, 8388607); }

int32_t toInt16Dithered(float sample, uint32_t* ditherState) {
    double dither = nextUniform(ditherState) - nextUniform(ditherState);  // triangular, -1 to 1 step
    // Clamped after the dither is added, so a sample near full scale cannot wrap round to the
    // other sign.
    return clampedRound(double(sample) * 32768.0 + dither, -32768, 32767);
}

// The reason for a failure is lost here; callers who need it call close themselves first.
WavFileSink::~WavFileSink() { close(nullptr); }

// 8 bytes for float, 6 for 24-bit and 4 for 16-bit.
int32_t WavFileSink::bytesPerFrame() const { return int32_t(kChannels * bitsOf(format_) / 8); }

// libsndfile writes the file through these, so that every write comes to
// writeAt and a full disk is seen where it happens.
struct WavFileSink::Io {
    static WavFileSink* self(void* data) { return static_cast<WavFileSink*>(data); }
    static sf_count_t length(void* data) {
        LARGE_INTEGER size;
        return GetFileSizeEx(self(data)->file_, &size) ? sf_count_t(size.QuadPart) : -1;
    }
    // Moves only position_; writeAt sets the system's file pointer anew for each write.
    static sf_count_t seek(sf_count_t offset, int whence, void* data) {
        WavFileSink* s = self(data);
        sf_count_t base = whence == SEEK_CUR ? s->position_ : whence == SEEK_END ? length(data) : 0;
        if (base < 0 || base + offset < 0) return -1;
        s->position_ = base + offset;
        return s->position_;
    }
    static sf_count_t read(void*, sf_count_t, void*) { return 0; }  // written only
    static sf_count_t write(const void* bytes, sf_count_t n, void* data) {
        WavFileSink* s = self(data);
        size_t put = 0;
        s->writeAt(s->position_, static_cast<const uint8_t*>(bytes), size_t(n), &put);
        // Advances by what really went out, and the short count tells libsndfile of the failure.
        s->position_ += sf_count_t(put);
        return sf_count_t(put);
    }
    static sf_count_t tell(void* data) { return self(data)->position_; }
};

// Closes a file still open first, dropping its result. When this fails file_ is null, so
// writeBlock refuses blocks.
bool WavFileSink::open(const char* path, double sampleRate, std::string* whyNot, WavSampleFormat format) {
    close(nullptr);
    path_ = path;
    rate_ = sampleRate;
    format_ = format;
    frames_ = 0;
    framesOnDisk_ = 0;
    headerFrames_ = 0;
    position_ = 0;
    failed_ = false;
    failure_.clear();
    bytes_.clear();
    // An existing file of that name is emptied; other programs may read the file while it is being
    // written.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (whyNot) *whyNot = "cannot create " + shownPath(path_) + ": " + systemReason(GetLastError());
        return false;
    }
    file_ = file;
    // The plain format tags, a fact chunk for float, no PEAK chunk.
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | (format == WavSampleFormat::Float32 ? SF_FORMAT_FLOAT
                                   : format == WavSampleFormat::Int24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
    SF_VIRTUAL_IO io = {Io::length, Io::seek, Io::read, Io::write, Io::tell};
    sound_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
    if (sound_) sf_command(static_cast<SNDFILE*>(sound_), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // The header written on opening had a PEAK chunk: written anew without
    // it, the samples start after it and the file ends there.
    if (!sound_ || !writeHeader(0) || sf_seek(static_cast<SNDFILE*>(sound_), 0, SEEK_SET) != 0 || !cutAt(position_)) {
        // The message is fetched before sf_close frees the handle it belongs to.
        if (failure_.empty()) failure_ = sound_ ? sf_strerror(static_cast<SNDFILE*>(sound_)) : sf_strerror(nullptr);
        if (whyNot) *whyNot = "cannot write " + shownPath(path_) + ": " + failure_ + "; it holds no audio";
        if (sound_) sf_close(static_cast<SNDFILE*>(sound_));
        sound_ = nullptr;
        CloseHandle(file);
        file_ = nullptr;
        return false;
    }
    // The seek left position_ at the first sample; the size limit and the cut after a failure are
    // both reckoned from here.
    dataOffset_ = position_;
    return true;
}

// False, with failure_ set from the system, when not every byte went out;
// *written says how many did.
bool WavFileSink::writeAt(int64_t offset, const uint8_t* data, size_t size, size_t* written) {
    *written = 0;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD error = 0;
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) error = GetLastError();
    while (!error && size > 0) {
        // At most 16 MiB a call, which keeps the size within a DWORD.
        DWORD piece = size < (1u << 24) ? DWORD(size) : (1u << 24), put = 0;
        // A limit of 0 or more acts as a disk that fills up at that byte. With a limit of 1000,
        // writing 300 bytes at 900 puts out 100 and then reports a full disk.
        if (writeLimit_ >= 0 && offset + int64_t(piece) > writeLimit_) {
            DWORD room = offset < writeLimit_ ? DWORD(writeLimit_ - offset) : 0;
            if (room > 0) WriteFile(file_, data, room, &put, nullptr);
            error = ERROR_DISK_FULL;
        } else if (!WriteFile(file_, data, piece, &put, nullptr)) {
            error = GetLastError();
        } else if (put == 0) {
            error = ERROR_DISK_FULL;
        }
        data += put;
        size -= put;
        offset += put;
        *written += put;
    }
    if (!error) return true;
    // Only the first reason is kept, as later errors tend to follow from it.
    if (failure_.empty()) failure_ = systemReason(error);
    return false;
}

// libsndfile writes the sizes of what the file holds.
bool WavFileSink::writeHeader(int64_t frames) {
    // Errors in the write callback land in failure_, so it is tested along with libsndfile's own
    // result.
    if (sf_command(static_cast<SNDFILE*>(sound_), SFC_UPDATE_HEADER_NOW, nullptr, 0) != 0 || !failure_.empty())
        return false;
    headerFrames_ = frames;
    return true;
}

bool WavFileSink::flushSamples() {
    if (bytes_.empty()) return true;
    sf_count_t put = sf_write_raw(static_cast<SNDFILE*>(sound_), bytes_.data(), sf_count_t(bytes_.size()));
    bool ok = put == sf_count_t(bytes_.size()) && failure_.empty();
    // Whole frames only: 1000 bytes of 24-bit audio count as 166 frames.
    framesOnDisk_ += int64_t(put > 0 ? put : 0) / bytesPerFrame();
    bytes_.clear();
    return ok;
}

// The sizes as far as written, handed to the system, then on at the end.
bool WavFileSink::refreshHeader() {
    // The buffer goes out at 1 MiB or when the header is due, whichever is first. At 44100 Hz the
    // header is due after 220500 frames, while float audio fills 1 MiB after 131072.
    if (frames_ - headerFrames_ < int64_t(kHeaderEverySeconds * rate_) && bytes_.size() < (1u << 20)) return true;
    bool due = frames_ - headerFrames_ >= int64_t(kHeaderEverySeconds * rate_);
    // Samples go out before the header, so that its sizes cover them.
    if (flushSamples() && (!due || writeHeader(framesOnDisk_))) return true;
    failed_ = true;
    return false;
}

bool WavFileSink::cutAt(int64_t offset) {
    LARGE_INTEGER end;
    end.QuadPart = offset;
    // SetEndOfFile cuts at the file pointer, so the pointer must be moved first.
    return SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) && SetEndOfFile(file_);
}

// After a failed write: the file cut after its last whole frame, so that
// the header libsndfile writes on closing says so and what was written
// still plays.
void WavFileSink::endAtLastWholeFrame() {
    // With samples from byte 44 and 100 frames of 16-bit audio written, the file ends at byte 444.
    position_ = dataOffset_ + framesOnDisk_ * bytesPerFrame();
    cutAt(position_);
}

bool WavFileSink::writeBlock(const float* left, const float* right, int32_t frames) {
    if (!file_ || failed_) return false;
    const int64_t maxFrames = int64_t(0xFFFFFFFFu - dataOffset_) / bytesPerFrame();  // RIFF sizes are 32 bits
    // Tested before anything is converted, so a refused block leaves the buffer and frames_ as
    // they were.
    if (frames_ + frames > maxFrames) {
        failed_ = true;
        failure_ = "longer than a WAV file holds";
        return false;
    }
    bytes_.reserve(bytes_.size() + size_t(frames) * size_t(bytesPerFrame()));
    for (int32_t i = 0; i < frames; ++i) {
        for (float s : {left[i], right[i]}) {
            if (format_ == WavSampleFormat::Float32) {
                uint32_t bits;
                // Float samples keep their exact bits, so values beyond full scale are not
                // clamped.
                std::memcpy(&bits, &s, 4);
                putSample(&bytes_, int32_t(bits), 4);
            } else if (format_ == WavSampleFormat::Int24) {
                putSample(&bytes_, toInt24(s), 3);
            } else {
                // Both channels draw from one dither state in turn, so the output depends on the
                // order of the samples.
                putSample(&bytes_, toInt16Dithered(s, &dither_), 2);
            }
        }
    }
    // Counts frames accepted, which can run ahead of framesOnDisk_ while samples wait in the
    // buffer.
    frames_ += frames;
    return refreshHeader();
}

// With no file open it only reports whether the sink had failed, and leaves whyNot alone.
bool WavFileSink::close(std::string* whyNot) {
    if (!file_) return !failed_;
    // After an earlier failure the flush is skipped, so nothing more is appended before the cut.
    bool ok = !failed_ && flushSamples() && writeHeader(framesOnDisk_);
    if (!ok) endAtLastWholeFrame();
    // Closing writes the header once more, from the file's length.
    std::string reason = failure_;
    // Emptied so that an error during sf_close can be told from an earlier one; the earlier reason
    // is then put back, being the first cause.
    failure_.clear();
    if (sf_close(static_cast<SNDFILE*>(sound_)) != 0 || !failure_.empty()) ok = false;
    if (!reason.empty()) failure_ = reason;
    sound_ = nullptr;
    // Its error is taken as the reason only when nothing failed before it.
    if (!CloseHandle(file_) && ok) {
        ok = false;
        failure_ = systemReason(GetLastError());
    }
    file_ = nullptr;
    if (!ok) {
        failed_ = true;
        if (failure_.empty()) failure_ = "the header could not be written";
        char kept[96];
        // The length comes from frames on disk, not frames accepted: 441000 at 44100 Hz is
        // reported as 10.000 s.
        std::snprintf(kept, sizeof kept, "; it is incomplete, holding the first %.3f s", framesOnDisk_ / rate_);
        if (whyNot) *whyNot = "cannot write " + shownPath(path_) + ": " + failure_ + kept;
    }
    return ok;
}
