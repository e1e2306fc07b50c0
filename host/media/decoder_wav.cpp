// The WAV family (RIFF, BWF, RF64/BW64, Wave64) and AIFF (AIFF-C too) as a
// decoder, through libsndfile: it walks the chunks, reads every sample
// format it knows and gives frames as doubles (integers scaled to [-1, 1));
// this file keeps the stereo policy and the bounds of wav_reader.h.
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/media/decoder.h"
#include "host/media/decoder_io.h"
#include "host/media/wav_reader.h"

namespace {

constexpr int64_t kStepFrames = 4096;  // frames per library read

struct WavDecoder {
    MediaCursor cursor;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    double* scratch = nullptr;  // kStepFrames frames of every channel
    bool bw64 = false;
    bool floats = false;  // 32-bit float samples, whose subnormals are silence too
};

bool wavClaims(const uint8_t* h, size_t n) {
    if (n < 12) return false;
    bool riff = std::memcmp(h, "RIFF", 4) == 0 || std::memcmp(h, "RF64", 4) == 0 || std::memcmp(h, "BW64", 4) == 0;
    bool aiff = std::memcmp(h, "FORM", 4) == 0 && (std::memcmp(h + 8, "AIFF", 4) == 0 || std::memcmp(h + 8, "AIFC", 4) == 0);
    return (riff && std::memcmp(h + 8, "WAVE", 4) == 0) || aiff || std::memcmp(h, "riff\x2E\x91\xCF\x11", 8) == 0;
}

WavDecoder* self(void* data) { return static_cast<WavDecoder*>(data); }
sf_count_t fileLength(void* data) { return sf_count_t(self(data)->cursor.bytes.size); }
sf_count_t seekBytes(sf_count_t offset, int whence, void* data) {
    MediaCursor* c = &self(data)->cursor;
    return cursorSeek(c, offset, whence) ? sf_count_t(c->position) : -1;
}
// BW64 is RF64 under another name, which libsndfile does not know: it reads
// the one as the other.
sf_count_t readBytes(void* out, sf_count_t n, void* data) {
    MediaCursor* c = &self(data)->cursor;
    uint64_t from = c->position;
    size_t got = n <= 0 ? 0 : cursorRead(c, out, size_t(n));
    uint8_t* p = static_cast<uint8_t*>(out);
    for (uint64_t i = from; i < 4 && i < from + got; ++i)
        if (self(data)->bw64) p[i - from] = uint8_t("RF64"[i]);
    return sf_count_t(got);
}
sf_count_t writeBytes(const void*, sf_count_t, void*) { return 0; }
sf_count_t tellBytes(void* data) { return sf_count_t(self(data)->cursor.position); }

void wavClose(void* state) {
    WavDecoder* w = self(state);
    if (w->file) sf_close(w->file);
    closeMediaBytes(&w->cursor.bytes);
    std::free(w->scratch);
    delete w;
}

// The reason a file is refused, or null when it plays.
const char* refusal(WavDecoder* w) {
    const SF_INFO& i = w->info;
    if (!w->file) return nullptr;
    if (i.channels < 1) return "zero channels";
    if (i.channels > kMaxWavChannels) return "more than 64 channels";
    if (i.samplerate < 1) return "zero sample rate";
    if (uint32_t(i.samplerate) > kMaxWavRate) return "sample rate above 1,000,000";
    if (!i.seekable) return "a file whose frames cannot be reached";
    return nullptr;
}

// libsndfile reads a data chunk that runs past the file's end as far as
// it goes, and says so in its log: "data : 176400 (should be 99956)".
bool dataCutShort(SNDFILE* file) {
    static thread_local char log[16384];
    log[0] = 0;
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char* line = log; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        bool sound = std::strncmp(line, "data", 4) == 0 || std::strncmp(line, "SSND", 4) == 0;
        const char* should = std::strstr(line, "(should be");
        if (sound && should && should < end) return true;
        line = *end ? end + 1 : end;
    }
    return false;
}

bool wavOpen(MediaBytes* bytes, DecoderInfo* info, void** state, std::string* whyNot) {
    WavDecoder* w = new (std::nothrow) WavDecoder;
    if (!w) {
        closeMediaBytes(bytes);
        if (whyNot) *whyNot = "out of memory";
        return false;
    }
    w->cursor.bytes = *bytes;
    *bytes = MediaBytes{};
    uint8_t magic[4] = {};
    w->bw64 = readMediaBytes(&w->cursor.bytes, 0, magic, 4) == 4 && std::memcmp(magic, "BW64", 4) == 0;
    SF_VIRTUAL_IO io = {fileLength, seekBytes, readBytes, writeBytes, tellBytes};
    w->file = sf_open_virtual(&io, SFM_READ, &w->info, w);
    std::string why = w->file ? "" : sf_error_number(sf_error(nullptr));
    if (const char* r = refusal(w)) why = r;
    if (why.empty()) {
        w->scratch = static_cast<double*>(std::malloc(sizeof(double) * size_t(kStepFrames) * size_t(w->info.channels)));
        if (!w->scratch) why = "out of memory";
    }
    if (!why.empty()) {
        wavClose(w);
        if (whyNot) *whyNot = why;
        return false;
    }
    // Floats as they are, integers scaled by 2^(bits-1).
    sf_command(w->file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    info->format = (w->info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF ? "AIFF" : "WAV";
    info->rate = uint32_t(w->info.samplerate);
    info->truncated = dataCutShort(w->file);
    w->floats = (w->info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    info->channels = w->info.channels;
    info->frames = w->info.frames;
    *state = w;
    return true;
}

int64_t wavRead(void* state, double* stereo, int64_t frames) {
    WavDecoder* w = self(state);
    int64_t want = std::min(frames, kStepFrames);
    if (want <= 0) return 0;
    sf_count_t got = sf_readf_double(w->file, w->scratch, want);
    if (got <= 0) return 0;
    const int32_t channels = w->info.channels, right = channels == 1 ? 0 : 1;
    for (sf_count_t i = 0; i < got; ++i) {
        double l = w->scratch[i * channels], r = w->scratch[i * channels + right];
        stereo[2 * i] = w->floats ? cleanSample(float(l)) : cleanSample(l);
        stereo[2 * i + 1] = w->floats ? cleanSample(float(r)) : cleanSample(r);
    }
    return got;
}

bool wavSeek(void* state, int64_t frame) {
    WavDecoder* w = self(state);
    return frame >= 0 && frame <= w->info.frames && sf_seek(w->file, frame, SEEK_SET) == frame;
}

size_t wavHeldBytes(const void* state) {
    const WavDecoder* w = static_cast<const WavDecoder*>(state);
    return sizeof *w + sizeof(double) * size_t(kStepFrames) * size_t(w->info.channels);
}

}  // namespace

const DecoderOps kWavDecoder = {"WAV", wavClaims, wavOpen, wavRead, wavSeek, wavClose, wavHeldBytes};
