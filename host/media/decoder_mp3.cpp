// MP3 (and MPEG layers 1 and 2) through libmpg123 in its gapless mode: the
// encoder delay and padding that the LAME/Xing header names are removed.
// With that header, or after a scan of the frame headers when it is
// missing (a second for three hours), length and seeking are exact to the
// frame; the frames after a
// seek may differ slightly from a straight decode (the decoder restarts a
// few frames earlier to fill its bit reservoir).
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "host/media/decoder.h"
#include "host/media/decoder_io.h"

namespace {

constexpr int32_t kStepFrames = 4608;

struct Mp3Decoder {
    MediaCursor cursor;
    mpg123_handle* handle = nullptr;
    DecoderInfo info;
    int32_t channels = 0;  // of the frames decoding now
    int64_t position = 0;
    float scratch[kStepFrames * 2];
};

// A frame header: sync, a layer, a bit rate and a sample rate that exist.
bool frameHeader(const uint8_t* h) {
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x06) != 0 && (h[2] & 0xF0) != 0xF0 &&
           (h[2] & 0x0C) != 0x0C;
}

bool mp3Claims(const uint8_t* h, size_t n) {
    if (n >= 3 && std::memcmp(h, "ID3", 3) == 0) return true;
    for (size_t i = 0; i + 4 <= n; ++i)
        if (frameHeader(h + i)) return true;
    return false;
}

mpg123_ssize_t readBytes(void* data, void* out, size_t n) {
    return mpg123_ssize_t(cursorRead(static_cast<MediaCursor*>(data), out, n));
}

off_t seekBytes(void* data, off_t offset, int whence) {
    MediaCursor* c = static_cast<MediaCursor*>(data);
    return cursorSeek(c, offset, whence) ? off_t(c->position) : off_t(-1);
}

void mp3Close(void* state) {
    Mp3Decoder* m = static_cast<Mp3Decoder*>(state);
    if (m->handle) mpg123_delete(m->handle);
    closeMediaBytes(&m->cursor.bytes);
    delete m;
}

bool setUp(Mp3Decoder* m) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    m->handle = mpg123_new(nullptr, nullptr);
    if (!m->handle) return false;
    mpg123_param(m->handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    mpg123_format_none(m->handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(m->handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return mpg123_replace_reader_handle(m->handle, readBytes, seekBytes, nullptr) == MPG123_OK &&
           mpg123_open_handle(m->handle, &m->cursor) == MPG123_OK;
}

const char* readHeader(Mp3Decoder* m, bool quick) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(m->handle, &rate, &channels, &encoding) != MPG123_OK) return "no MPEG audio frames";
    // Without a LAME header (which names the encoder delay) the length is an
    // estimate from the file's size: the frame headers are read once to count.
    long delay = -1;
    double unused = 0;
    if (mpg123_getstate(m->handle, MPG123_ENC_DELAY, &delay, &unused) != MPG123_OK) delay = -1;
    bool scanned = delay < 0 && !quick;
    if (scanned && mpg123_scan(m->handle) != MPG123_OK) return "MP3 frames cannot be counted";
    off_t length = mpg123_length(m->handle);
    // No MPEG frame gives more than 24 frames of sound per byte (8 kbit/s at
    // 24 kHz): a header frame count beyond that is counted from the frames.
    int64_t most = int64_t(m->cursor.bytes.size) * 32;
    if (length > most && !scanned) {
        m->info.statedFrames = length;
        if (mpg123_scan(m->handle) != MPG123_OK) return "MP3 frames cannot be counted";
        length = mpg123_length(m->handle);
    }
    if (length <= 0) return "no MPEG audio frames";
    m->info.rate = uint32_t(rate);
    m->info.channels = channels;
    m->info.frames = length;
    m->channels = channels;
    return nullptr;
}

bool mp3Open(MediaBytes* bytes, DecoderInfo* info, void** state, std::string* whyNot) {
    Mp3Decoder* m = new (std::nothrow) Mp3Decoder;
    if (!m) {
        closeMediaBytes(bytes);
        if (whyNot) *whyNot = "out of memory";
        return false;
    }
    m->cursor.bytes = *bytes;
    *bytes = MediaBytes{};
    const char* why = nullptr;
    // The library's file offsets are 32 bits wide on 32-bit Windows.
    if (sizeof(off_t) < 8 && m->cursor.bytes.size > 0x7FFFFFFF)
        why = "an MP3 file over 2 GiB";
    else if (!setUp(m))
        why = "the MP3 decoder cannot start";
    else
        why = readHeader(m, info->quick);
    if (why) {
        mp3Close(m);
        if (whyNot) *whyNot = why;
        return false;
    }
    m->info.quick = info->quick;
    *info = m->info;
    *state = m;
    return true;
}

int64_t mp3Read(void* state, double* stereo, int64_t frames) {
    Mp3Decoder* m = static_cast<Mp3Decoder*>(state);
    frames = std::min(frames, m->info.frames - m->position);
    for (int tries = 0; frames > 0 && tries < 16; ++tries) {
        size_t done = 0;
        size_t want = size_t(std::min<int64_t>(frames, kStepFrames)) * size_t(m->channels) * sizeof(float);
        int result = mpg123_read(m->handle, m->scratch, want, &done);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(m->handle, &rate, &channels, &encoding);
            if (rate != long(m->info.rate) || channels < 1 || channels > 2) return 0;  // another rate ends the item
            m->channels = channels;
        } else if (result != MPG123_OK && done == 0) {
            return 0;
        }
        // A stream that changed from stereo to mono within the call gives
        // more frames than asked for: what does not fit is dropped.
        int64_t n = std::min(frames, int64_t(done / (sizeof(float) * size_t(m->channels))));
        if (n == 0) continue;
        floatsToStereo(m->scratch, n, m->channels, 0, m->channels - 1, stereo);
        m->position += n;
        return n;
    }
    return 0;
}

bool mp3Seek(void* state, int64_t frame) {
    Mp3Decoder* m = static_cast<Mp3Decoder*>(state);
    if (mpg123_seek(m->handle, off_t(frame), SEEK_SET) < 0) return false;
    m->position = frame;
    return true;
}

size_t mp3HeldBytes(const void*) { return sizeof(Mp3Decoder) + 160 * 1024; }

}  // namespace

const DecoderOps kMp3Decoder = {"MP3", mp3Claims, mp3Open, mp3Read, mp3Seek, mp3Close, mp3HeldBytes};
