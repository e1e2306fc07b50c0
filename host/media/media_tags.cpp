/*
 * Reads the title and artist stored in a media file and makes them fit to show as UTF-8.
 * readMediaTagsFrom takes over the bytes, sniffs the first of them and sends a MediaCursor to the
 * reader for that format, each of which lets its library pull bytes through a small callback.
 * Vorbis, Opus and FLAC share the NAME=value search in takeComments, while MP3 has its own ID3
 * route. Text from all of them passes through cleanTagText, and the cursor's bytes are closed in
 * one place, after the reader has returned.
 */
#include "host/media/media_tags.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <ogg/ogg.h>
#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <mutex>

#include "host/media/decoder.h"
#include "host/media/decoder_io.h"

namespace {

// Always false, so a reader can end with "ok || fail(...)" and set the reason only on failure.
bool fail(std::string* whyNot, const char* reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

// The first value of NAME=value among Vorbis-comment entries, the name in
// any letter case; empty when there is none.
std::string commentValue(const char* const* entries, const int* lengths, int count, const char* name) {
    size_t nameLength = std::strlen(name);
    for (int i = 0; i < count; ++i) {
        const char* entry = entries[i];
        // Entries are bounded by their stated length, not by a NUL; a length of zero or less
        // counts as empty. The test below then needs more bytes than the name has, so
        // entry[nameLength] stays within the entry.
        size_t length = lengths[i] > 0 ? size_t(lengths[i]) : 0;
        if (!entry || length <= nameLength || entry[nameLength] != '=') continue;
        bool same = true;
        for (size_t k = 0; k < nameLength && same; ++k) {
            char c = entry[k];
            if (c >= 'a' && c <= 'z') c = char(c - 32);
            same = c == name[k];
        }
        if (same) return std::string(entry + nameLength + 1, length - nameLength - 1);
    }
    return "";
}

void takeComments(const char* const* entries, const int* lengths, int count, MediaTags* tags) {
    tags->title = cleanTagText(commentValue(entries, lengths, count, "TITLE"));
    tags->artist = cleanTagText(commentValue(entries, lengths, count, "ARTIST"));
}

// --- MP3: ID3v2 first, ID3v1 for what it lacks ---

mpg123_ssize_t mp3ReadBytes(void* data, void* out, size_t n) {
    return mpg123_ssize_t(cursorRead(static_cast<MediaCursor*>(data), out, n));
}

// Follows lseek, as mpg123 expects: the new absolute position, or -1 on failure.
off_t mp3SeekBytes(void* data, off_t offset, int whence) {
    MediaCursor* c = static_cast<MediaCursor*>(data);
    return cursorSeek(c, offset, whence) ? off_t(c->position) : off_t(-1);
}

// The text stops at the first NUL within the filled bytes, so a terminator counted in fill does
// not reach cleanTagText and become a space.
std::string id3v2Text(const mpg123_string* s) {
    if (!s || !s->p || s->fill == 0) return "";
    return cleanTagText(std::string(s->p, strnlen(s->p, s->fill)));
}

// An ID3v1 field has a fixed width and need not end in a NUL, hence the bounded length. Its bytes
// are taken as Latin-1 and converted before cleaning, which expects UTF-8.
std::string id3v1Text(const char* field, size_t size) { return cleanTagText(latin1ToUtf8(field, strnlen(field, size))); }

bool readMp3Tags(MediaCursor* cursor, MediaTags* tags, std::string* whyNot) {
    static std::once_flag once;
    // Runs once per process, even when several threads read tags at the same time.
    std::call_once(once, [] { mpg123_init(); });
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle) return fail(whyNot, "the MP3 decoder cannot start");
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    bool opened = mpg123_replace_reader_handle(handle, mp3ReadBytes, mp3SeekBytes, nullptr) == MPG123_OK &&
                  mpg123_open_handle(handle, cursor) == MPG123_OK;
    // The ID3v2 tag is read on the way to the first frame, ID3v1 at the open.
    long rate = 0;
    int channels = 0, encoding = 0;
    // Called to make mpg123 parse up to the first frame, which collects the ID3v2 tag; the format
    // values themselves are not used.
    if (opened) mpg123_getformat(handle, &rate, &channels, &encoding);
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    if (opened && (mpg123_meta_check(handle) & MPG123_ID3)) mpg123_id3(handle, &v1, &v2);
    if (v2) {
        tags->title = id3v2Text(v2->title);
        tags->artist = id3v2Text(v2->artist);
    }
    // Each field falls back by itself: a file with an ID3v2 title but no artist there takes only
    // the artist from ID3v1.
    if (v1 && tags->title.empty()) tags->title = id3v1Text(v1->title, sizeof v1->title);
    if (v1 && tags->artist.empty()) tags->artist = id3v1Text(v1->artist, sizeof v1->artist);
    // v1 and v2 point into memory the handle owns, so the handle goes only after their text has
    // been copied. Success depends on the open alone; a file without tags returns true with both
    // fields empty.
    mpg123_delete(handle);
    return opened || fail(whyNot, "no MPEG audio frames");
}

// --- FLAC and Ogg FLAC: the VORBIS_COMMENT block ---

struct FlacTagRead {
    MediaCursor* cursor;
    MediaTags* tags;
};

// On entry *n is the room in out, on return the bytes delivered. Zero bytes are reported as the
// end of the stream.
FLAC__StreamDecoderReadStatus flacReadBytes(const FLAC__StreamDecoder*, FLAC__byte out[], size_t* n, void* data) {
    *n = cursorRead(static_cast<FlacTagRead*>(data)->cursor, out, *n);
    return *n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus flacNoAudio(const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[],
                                           void*) {
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;  // the tags come before any audio
}

void flacComments(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data) {
    // libFLAC also delivers the STREAMINFO block by default, so the type is checked before the
    // union is read.
    if (block->type != FLAC__METADATA_TYPE_VORBIS_COMMENT) return;
    const FLAC__StreamMetadata_VorbisComment& vc = block->data.vorbis_comment;
    MediaTags* tags = static_cast<FlacTagRead*>(data)->tags;
    for (FLAC__uint32 i = 0; i < vc.num_comments; ++i) {
        const char* entry = reinterpret_cast<const char*>(vc.comments[i].entry);
        int length = int(vc.comments[i].length);
        // Each entry is parsed alone into a fresh MediaTags, which avoids building arrays of
        // pointers and lengths for takeComments. The first non-empty value of each field stays, so
        // later entries fill only what is still missing.
        MediaTags one;
        takeComments(&entry, &length, 1, &one);
        if (tags->title.empty()) tags->title = one.title;
        if (tags->artist.empty()) tags->artist = one.artist;
    }
}

void flacQuiet(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

bool readFlacTags(MediaCursor* cursor, bool ogg, MediaTags* tags, std::string* whyNot) {
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder) return fail(whyNot, "out of memory");
    FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    FlacTagRead read = {cursor, tags};
    auto init = ogg ? FLAC__stream_decoder_init_ogg_stream : FLAC__stream_decoder_init_stream;
    // The four null callbacks are seek, tell, length and end-of-file; libFLAC then reads straight
    // forward, which is enough for the metadata at the front. read lives on this stack frame and
    // must outlast the decoder, which is deleted below.
    bool ok = init(decoder, flacReadBytes, nullptr, nullptr, nullptr, nullptr, flacNoAudio, flacComments, flacQuiet,
                   &read) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
              FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    FLAC__stream_decoder_delete(decoder);
    return ok || fail(whyNot, "FLAC header does not decode");
}

// --- Ogg Vorbis and Ogg Opus: the comment header of the first stream ---
// Opened for a test only, without seeking: the headers are all that is read.

size_t vorbisReadBytes(void* out, size_t size, size_t count, void* data) {
    // Keeps to fread's contract: the result counts whole items, not bytes, and a zero item size
    // must not reach the division.
    if (size == 0) return 0;
    return cursorRead(static_cast<MediaCursor*>(data), out, size * count) / size;
}

bool readVorbisTags(MediaCursor* cursor, MediaTags* tags, std::string* whyNot) {
    OggVorbis_File file;
    // Only reading is provided. Without a close callback ov_clear leaves the cursor alone, and
    // readMediaTagsFrom closes its bytes.
    ov_callbacks callbacks = {vorbisReadBytes, nullptr, nullptr, nullptr};
    if (ov_test_callbacks(cursor, &file, nullptr, 0, callbacks) != 0)
        return fail(whyNot, "Ogg Vorbis headers do not decode");
    // A test open holds the first stream's comments, which ov_comment gives only after a full open.
    if (file.links > 0 && file.vc)
        takeComments(file.vc[0].user_comments, file.vc[0].comment_lengths, file.vc[0].comments, tags);
    // Frees the comment arrays as well, so takeComments must have made its copies before this.
    ov_clear(&file);
    return true;
}

int opusReadBytes(void* data, unsigned char* out, int n) {
    // A count of zero or less is answered here, since a negative one would turn into a huge
    // size_t.
    return n <= 0 ? 0 : int(cursorRead(static_cast<MediaCursor*>(data), out, size_t(n)));
}

bool readOpusTags(MediaCursor* cursor, MediaTags* tags, std::string* whyNot) {
    OpusFileCallbacks callbacks = {opusReadBytes, nullptr, nullptr, nullptr};
    int error = 0;
    OggOpusFile* file = op_test_callbacks(cursor, &callbacks, nullptr, 0, &error);
    if (!file) return fail(whyNot, "Ogg Opus headers do not decode");
    // The tags belong to file and are valid only until op_free; takeComments copies what it needs
    // first.
    const OpusTags* t = op_tags(file, 0);
    if (t) takeComments(t->user_comments, t->comment_lengths, t->comments, tags);
    op_free(file);
    return true;
}

bool isWav(const uint8_t* head, size_t n) {
    return n >= 4 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0 ||
                      std::memcmp(head, "riff", 4) == 0);
}

// One code point of UTF-8 at text[at], its length in *length; -1 when the
// bytes there do not decode (overlong, surrogates and beyond U+10FFFF too).
int32_t decodeOne(const std::string& text, size_t at, size_t* length) {
    uint8_t lead = uint8_t(text[at]);
    *length = 1;
    if (lead < 0x80) return lead;
    // need is the number of bytes after the lead. A continuation byte (0x80 to 0xBF) in the lead's
    // place gives 0 and is refused, as is a sequence that runs past the end of the text.
    size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (need == 0 || lead > 0xF4 || need >= text.size() - at) return -1;
    int32_t cp = lead & (0x3F >> need);
    for (size_t k = 1; k <= need; ++k) {
        uint8_t next = uint8_t(text[at + k]);
        if ((next & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (next & 0x3F);
    }
    static const int32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    // kLeast holds the smallest code point that needs each length. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    if (cp < kLeast[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    *length = need + 1;
    return cp;
}

}  // namespace

// Latin-1 values equal the first 256 code points, so two bytes are enough: E9 gives C0 | 3 = C3
// and 80 | 29 = A9.
std::string latin1ToUtf8(const char* bytes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = uint8_t(bytes[i]);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Works by whole characters: a byte that does not decode becomes U+FFFD, and a control character,
// NUL included, becomes a space.
std::string cleanTagText(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        int32_t cp = decodeOne(text, at, &length);
        std::string piece = cp < 0 ? "\xEF\xBF\xBD" : text.substr(at, length);
        if (cp >= 0 && (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))) piece = " ";  // tabs, line ends, C1 controls
        at += length;
        // A character that would pass the limit is dropped whole, so the cut never splits a
        // sequence. The size counted is that of the replacement: a bad byte takes 3. Leading
        // spaces count too, as trimming comes afterwards.
        if (out.size() + piece.size() > kMaxTagTitleBytes) break;
        out += piece;
    }
    size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// An artist without a title is not enough: the plug-in's own title is used then.
std::string titleFromTags(const MediaTags& tags, const std::string& pluginTitle) {
    if (tags.title.empty()) return pluginTitle;
    if (tags.artist.empty()) return tags.title;
    return tags.artist + " - " + tags.title;
}

bool readMediaTagsFrom(MediaBytes* bytes, MediaTags* tags, std::string* whyNot) {
    *tags = MediaTags{};
    MediaCursor cursor;
    // Ownership moves to the cursor and the caller's MediaBytes is emptied, so the caller has
    // nothing left to close, whatever the result.
    cursor.bytes = *bytes;
    *bytes = MediaBytes{};
    uint8_t head[kSniffBytes] = {};
    // Reads at a given offset through the bytes, not through the cursor, so the cursor's position
    // has not moved when a reader starts. head is zeroed, which keeps the comparison with "OggS"
    // defined for a shorter file.
    size_t n = readMediaBytes(&cursor.bytes, 0, head, sizeof head);
    bool ok;
    if (kVorbisDecoder.claims(head, n)) ok = readVorbisTags(&cursor, tags, whyNot);
    else if (kOpusDecoder.claims(head, n)) ok = readOpusTags(&cursor, tags, whyNot);
    else if (kFlacDecoder.claims(head, n)) ok = readFlacTags(&cursor, std::memcmp(head, "OggS", 4) == 0, tags, whyNot);
    else if (isWav(head, n)) ok = true;  // none read from WAV files
    else if (kMp3Decoder.claims(head, n)) ok = readMp3Tags(&cursor, tags, whyNot);
    else ok = fail(whyNot, "not a file with tags");
    closeMediaBytes(&cursor.bytes);
    return ok;
}

bool readMediaTags(const char* path, MediaTags* tags, std::string* whyNot) {
    MediaBytes bytes;
    *tags = MediaTags{};
    // tags is cleared before this, so a file that cannot be opened leaves no values from an
    // earlier call.
    if (!openMediaFile(path, &bytes, whyNot)) return false;
    return readMediaTagsFrom(&bytes, tags, whyNot);
}
