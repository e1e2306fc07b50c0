// Ogg Vorbis through libvorbisfile. Seeking is exact to the frame (the
// library decodes from the page before and drops what precedes the target).
// A chained file plays its streams while they keep the first one's rate;
// the channel count may change from stream to stream.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "host/media/decoder.h"
#include "host/media/decoder_io.h"

namespace {

struct VorbisDecoder {
    MediaCursor cursor;
    OggVorbis_File file;
    bool opened = false;
    DecoderInfo info;
    int64_t position = 0;
};

bool vorbisClaims(const uint8_t* h, size_t n) {
    return n >= 35 && std::memcmp(h, "OggS", 4) == 0 && std::memcmp(h + 28, "\x01vorbis", 7) == 0;
}

size_t readBytes(void* out, size_t size, size_t count, void* data) {
    if (size == 0) return 0;
    return cursorRead(&static_cast<VorbisDecoder*>(data)->cursor, out, size * count) / size;
}

int seekBytes(void* data, ogg_int64_t offset, int whence) {
    return cursorSeek(&static_cast<VorbisDecoder*>(data)->cursor, offset, whence) ? 0 : -1;
}

long tellBytes(void* data) { return long(static_cast<VorbisDecoder*>(data)->cursor.position); }

// Which of a stream's channels are front left and right, in Vorbis order.
int32_t rightChannel(int32_t channels) { return channels == 1 ? 0 : (channels == 3 || channels >= 5) ? 2 : 1; }

// Builds each played stream's decode books now. A setup header whose books
// cannot be built is refused here: libvorbis tries again at every read and
// seek, and without scripts/patches/libvorbis (Debian's own build) the
// second try decodes with the books that failed and divides by zero.
bool booksBuild(OggVorbis_File* file, int links) {
    for (int link = 0; link < links; ++link) {
        vorbis_dsp_state dsp;
        if (vorbis_synthesis_init(&dsp, ov_info(file, link)) != 0) return false;
        vorbis_dsp_clear(&dsp);
    }
    return true;
}

void vorbisClose(void* state) {
    VorbisDecoder* v = static_cast<VorbisDecoder*>(state);
    if (v->opened) ov_clear(&v->file);
    closeMediaBytes(&v->cursor.bytes);
    delete v;
}

bool vorbisOpen(MediaBytes* bytes, DecoderInfo* info, void** state, std::string* whyNot) {
    VorbisDecoder* v = new (std::nothrow) VorbisDecoder;
    if (!v) {
        closeMediaBytes(bytes);
        if (whyNot) *whyNot = "out of memory";
        return false;
    }
    v->cursor.bytes = *bytes;
    *bytes = MediaBytes{};
    // Tell is a long: past 2 GiB on 32-bit Windows it would wrap.
    ov_callbacks callbacks = {readBytes, seekBytes, nullptr, tellBytes};
    const char* why = nullptr;
    if (sizeof(long) < 8 && v->cursor.bytes.size > 0x7FFFFFFF)
        why = "an Ogg Vorbis file over 2 GiB";
    else if (ov_open_callbacks(v, &v->file, nullptr, 0, callbacks) != 0)
        why = "Ogg Vorbis headers do not decode";
    else {
        v->opened = true;
        if (!ov_seekable(&v->file)) why = "Ogg Vorbis file whose length cannot be read";
    }
    if (!why) {
        vorbis_info* first = ov_info(&v->file, 0);
        v->info.rate = uint32_t(first->rate);
        v->info.channels = first->channels;
        int links = 0;
        for (; links < ov_streams(&v->file) && ov_info(&v->file, links)->rate == first->rate; ++links) {
            ogg_int64_t n = ov_pcm_total(&v->file, links);
            if (n > 0) v->info.frames += n;
        }
        if (first->rate <= 0 || first->rate > 1000000) why = "Ogg Vorbis rate out of range";
        else if (!booksBuild(&v->file, links)) why = "Ogg Vorbis codebooks do not decode";
        // A packet takes a byte at least and gives at most half a long block.
        v->info.mostFrames = int64_t(v->cursor.bytes.size) * std::max(1, vorbis_info_blocksize(first, 1) / 2);
    }
    if (why) {
        vorbisClose(v);
        if (whyNot) *whyNot = why;
        return false;
    }
    *info = v->info;
    *state = v;
    return true;
}

int64_t vorbisRead(void* state, double* stereo, int64_t frames) {
    VorbisDecoder* v = static_cast<VorbisDecoder*>(state);
    frames = std::min(frames, v->info.frames - v->position);
    for (int holes = 0; frames > 0 && holes < 16; ++holes) {
        float** pcm = nullptr;
        int link = 0;
        long n = ov_read_float(&v->file, &pcm, int(std::min<int64_t>(frames, 4096)), &link);
        if (n == OV_HOLE) continue;  // a gap in the stream: what follows still plays
        if (n <= 0) return 0;
        vorbis_info* vi = ov_info(&v->file, link);
        if (!vi || vi->rate != long(v->info.rate)) return 0;  // a chained stream at another rate ends the item
        int32_t right = rightChannel(vi->channels);
        for (long i = 0; i < n; ++i) {
            stereo[2 * i] = cleanSample(pcm[0][i]);
            stereo[2 * i + 1] = cleanSample(pcm[right][i]);
        }
        v->position += n;
        return n;
    }
    return 0;
}

bool vorbisSeek(void* state, int64_t frame) {
    VorbisDecoder* v = static_cast<VorbisDecoder*>(state);
    if (ov_pcm_seek(&v->file, frame) != 0) return false;
    v->position = frame;
    return true;
}

size_t vorbisHeldBytes(const void*) { return sizeof(VorbisDecoder) + 64 * 1024; }

}  // namespace

const DecoderOps kVorbisDecoder = {"Ogg Vorbis", vorbisClaims, vorbisOpen, vorbisRead, vorbisSeek, vorbisClose,
                                   vorbisHeldBytes};
