// FLAC, native or in Ogg, through libFLAC. Seeking is exact to the frame.
// A frame that fails its checksum plays as silence (libFLAC's own choice),
// and the frames around it as they decoded.
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/media/decoder.h"
#include "host/media/decoder_io.h"
#include "host/media/wav_reader.h"

namespace {

constexpr int64_t kMaxBlock = 65535;  // the largest FLAC block, in frames

struct FlacDecoder {
    MediaCursor cursor;
    FLAC__StreamDecoder* decoder = nullptr;
    DecoderInfo info;
    uint32_t bits = 0;
    // Interleaved left and right. flacOpen allocates it once, after the header has told
    // pendingCapacity, and flacClose frees it.
    double* pending = nullptr;  // the block last decoded, as stereo
    int64_t pendingCapacity = 0;  // frames: the stream's largest block
    int64_t pendingFirst = 0;   // the frame in the stream where it starts
    // pendingStart counts the frames of the block already used up and pendingCount those still
    // unread, so the next unread frame of the stream is pendingFirst + pendingStart.
    int64_t pendingStart = 0, pendingCount = 0;
    // The stream frame the next read returns. It can run behind or ahead of the pending block;
    // takePending brings the two together.
    int64_t position = 0;
};

// In Ogg the first packet starts at byte 28: 27 fixed bytes of page header and a segment table of
// one entry. The literal is split because F is a hex digit and would otherwise join the \x7F
// escape.
bool flacClaims(const uint8_t* h, size_t n) {
    return (n >= 4 && std::memcmp(h, "fLaC", 4) == 0) ||
           (n >= 34 && std::memcmp(h, "OggS", 4) == 0 && std::memcmp(h + 28, "\x7F" "FLAC", 5) == 0);
}

// On entry *n is the room in out, on return the bytes delivered. Zero bytes, whatever the cause,
// is reported as the end of the stream.
FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte out[], size_t* n, void* data) {
    *n = cursorRead(&static_cast<FlacDecoder*>(data)->cursor, out, *n);
    return *n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderSeekStatus seekBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
    FlacDecoder* f = static_cast<FlacDecoder*>(data);
    // An offset equal to the size is allowed: it is the end of the file, where the next read gives
    // zero bytes.
    if (offset > f->cursor.bytes.size) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    f->cursor.position = offset;
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus tellBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<FlacDecoder*>(data)->cursor.position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus fileLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
    *length = static_cast<FlacDecoder*>(data)->cursor.bytes.size;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool atEnd(const FLAC__StreamDecoder*, void* data) {
    FlacDecoder* f = static_cast<FlacDecoder*>(data);
    return f->cursor.position >= f->cursor.bytes.size;
}

// libFLAC calls this from within process_single, and also from within seek_absolute, with the
// block cut to begin at the target. It replaces whatever is pending, so flacRead decodes only once
// the old block is used up.
FLAC__StreamDecoderWriteStatus writeBlock(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* data) {
    FlacDecoder* f = static_cast<FlacDecoder*>(data);
    uint32_t channels = frame->header.channels;
    // A frame header may leave its sample size out; then the one readInfo kept from the stream
    // header applies.
    uint32_t bits = frame->header.bits_per_sample ? frame->header.bits_per_sample : f->bits;
    if (bits < 4 || bits > 32 || channels == 0) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // Full scale becomes 1.0: at 16 bits the divisor is 32768, so -32768 gives -1.0 and 32767
    // gives just under 1.
    const double scale = 1.0 / double(uint64_t(1) << (bits - 1));
    const FLAC__int32* left = buffer[0];
    // Mono plays on both sides; of more than two channels only the first two are heard.
    const FLAC__int32* right = buffer[channels > 1 ? 1 : 0];
    // The buffer exists only after flacOpen has read the metadata; a block before that has nowhere
    // to go.
    if (!f->pending) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    int64_t n = std::min<int64_t>(frame->header.blocksize, f->pendingCapacity);  // a larger block than declared: its tail goes
    for (int64_t i = 0; i < n; ++i) {
        f->pending[2 * i] = left[i] * scale;
        f->pending[2 * i + 1] = right[i] * scale;
    }
    f->pendingStart = 0;
    f->pendingCount = n;
    // A block that carries no sample number is taken to start at the read position, so it plays
    // without a gap or a skip.
    f->pendingFirst = frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                          ? int64_t(frame->header.number.sample_number)
                          : f->position;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Runs inside process_until_end_of_metadata, so what it stores is ready for the checks flacOpen
// makes right after that call.
void readInfo(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data) {
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    FlacDecoder* f = static_cast<FlacDecoder*>(data);
    f->info.rate = m->data.stream_info.sample_rate;
    f->info.channels = int32_t(m->data.stream_info.channels);
    // A total of 0 means the length is unknown; it passes through here as 0 and makes flacOpen
    // refuse the stream.
    f->info.frames = int64_t(std::min<FLAC__uint64>(m->data.stream_info.total_samples, uint64_t(1) << 40));
    f->bits = m->data.stream_info.bits_per_sample;
    // The clamp bounds the allocation whatever the header says: at most 65535 frames of 16 bytes,
    // just under 1 MiB, and never nothing.
    f->pendingCapacity = std::clamp<int64_t>(m->data.stream_info.max_blocksize, 16, kMaxBlock);
}

// libFLAC refuses to start without an error callback. Nothing is recorded here: a lost block shows
// up as a jump in the block numbers, which takePending fills.
void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// Also cleans up after a failed flacOpen, so the decoder and the buffer may still be null. The
// decoder holds f as its callback data and goes before it.
void flacClose(void* state) {
    FlacDecoder* f = static_cast<FlacDecoder*>(state);
    if (f->decoder) FLAC__stream_decoder_delete(f->decoder);
    closeMediaBytes(&f->cursor.bytes);
    std::free(f->pending);
    delete f;
}

bool flacOpen(MediaBytes* bytes, DecoderInfo* info, void** state, std::string* whyNot) {
    FlacDecoder* f = new (std::nothrow) FlacDecoder;
    if (!f) {
        closeMediaBytes(bytes);
        if (whyNot) *whyNot = "out of memory";
        return false;
    }
    f->cursor.bytes = *bytes;
    *bytes = MediaBytes{};
    f->decoder = FLAC__stream_decoder_new();
    const char* why = nullptr;
    if (!f->decoder) {
        why = "out of memory";
    } else {
        uint8_t head[4] = {};
        readMediaBytes(&f->cursor.bytes, 0, head, 4);
        bool ogg = std::memcmp(head, "OggS", 4) == 0;
        auto init = ogg ? FLAC__stream_decoder_init_ogg_stream : FLAC__stream_decoder_init_stream;
        if (init(f->decoder, readBytes, seekBytes, tellBytes, fileLength, atEnd, writeBlock, readInfo, noteError, f) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK)
            why = "FLAC decoder cannot start";
        else if (!FLAC__stream_decoder_process_until_end_of_metadata(f->decoder) || f->info.rate == 0)
            why = "FLAC header does not decode";
        else if (f->info.rate > kMaxWavRate)
            why = "FLAC sample rate above 1,000,000";
        else if (!(f->pending = static_cast<double*>(std::malloc(size_t(f->pendingCapacity) * 2 * sizeof(double)))))
            why = "out of memory";
    }
    if (why) {
        flacClose(f);
        if (whyNot) *whyNot = why;
        return false;
    }
    // The densest frame: a header of 6 bytes, a constant subframe of a byte
    // or two per channel and the footer's 2, for a whole block.
    f->info.mostFrames = int64_t(f->cursor.bytes.size / 9 + 1) * f->pendingCapacity;
    if (f->info.frames == 0) {  // reads run to the data's end, searched at open
        f->info.lengthUnknown = true;
        f->info.frames = f->info.mostFrames;
    }
    *info = f->info;
    *state = f;
    return true;
}

// The frames of the pending block from the position on; a block the
// library skipped (lost sync in damaged data) is silence, so that every
// later frame stays where it belongs.
int64_t takePending(FlacDecoder* f, double* stereo, int64_t frames) {
    int64_t first = f->pendingFirst + f->pendingStart;
    // The block starts later than the position, so blocks between are missing. With the position
    // at 4096 and the block at 8192, reads of 1024 return silence four times and leave the block
    // untouched.
    if (first > f->position) {
        int64_t gap = std::min(frames, first - f->position);
        std::memset(stereo, 0, size_t(gap) * 2 * sizeof(double));
        f->position += gap;
        return gap;
    }
    // With the position at 5000 and a block of 4096 frames from 4096, 904 are skipped and 3192
    // remain. A block wholly behind the position is used up here, and the return of 0 sends
    // flacRead on to the next.
    int64_t skip = std::min(f->pendingCount, f->position - first);  // already past these
    f->pendingStart += skip;
    f->pendingCount -= skip;
    int64_t n = std::min(frames, f->pendingCount);
    std::memcpy(stereo, f->pending + 2 * f->pendingStart, size_t(n) * 2 * sizeof(double));
    f->pendingStart += n;
    f->pendingCount -= n;
    f->position += n;
    return n;
}

// May return fewer frames than asked for, at most the rest of one block; 0 means the end or a
// failure.
int64_t flacRead(void* state, double* stereo, int64_t frames) {
    FlacDecoder* f = static_cast<FlacDecoder*>(state);
    frames = std::min(frames, f->info.frames - f->position);
    // One call to process_single need not yield a block, hence the loop; the limit keeps damaged
    // data from holding the caller for long.
    for (int tries = 0; frames > 0 && tries < 64; ++tries) {
        if (f->pendingCount > 0) {
            int64_t n = takePending(f, stereo, frames);
            if (n > 0) return n;
            continue;
        }
        FLAC__StreamDecoderState s = FLAC__stream_decoder_get_state(f->decoder);
        // At the end of the stream process_single still reports success but delivers nothing, so
        // the state has to be tested first.
        if (s == FLAC__STREAM_DECODER_END_OF_STREAM || s == FLAC__STREAM_DECODER_ABORTED ||
            !FLAC__stream_decoder_process_single(f->decoder))
            return 0;
    }
    return 0;
}

bool flacSeek(void* state, int64_t frame) {
    FlacDecoder* f = static_cast<FlacDecoder*>(state);
    // Both are set before the seek because the seek itself calls writeBlock, which leaves the
    // target block pending. Clearing the count after a success would throw that block away.
    f->pendingCount = 0;
    f->position = frame;
    // After a failed seek libFLAC wants a flush before it decodes again.
    if (FLAC__stream_decoder_seek_absolute(f->decoder, FLAC__uint64(frame))) return true;
    if (FLAC__stream_decoder_get_state(f->decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
        FLAC__stream_decoder_flush(f->decoder);
    // A block delivered during the failed search must not be played.
    f->pendingCount = 0;
    return false;
}

// Ours, and libFLAC's buffers of a block per channel (two here, mostly).
size_t flacHeldBytes(const void* state) {
    const FlacDecoder* f = static_cast<const FlacDecoder*>(state);
    // That is 32 bytes a frame: a stream with blocks of 4096 counts as 128 KiB, plus 64 KiB and
    // the struct.
    return sizeof(FlacDecoder) + size_t(f->pendingCapacity) * (2 * sizeof(double) + 2 * 2 * sizeof(int32_t)) + 64 * 1024;
}

}  // namespace

const DecoderOps kFlacDecoder = {"FLAC", flacClaims, flacOpen, flacRead, flacSeek, flacClose, flacHeldBytes};
