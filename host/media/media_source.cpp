/*
 * Turns a media file, or a block of bytes, into a MediaSource that can be read by time. The open
 * functions check their arguments, obtain a MediaBytes and pass it to openSource, which opens a
 * decoder on it, hands that to a media stream and wraps the stream in a FileSource; block reads
 * then go straight to the stream. News of data that ends early runs through tellShort to one
 * process-wide handler, possibly from the reader thread, so the state used there is atomic. The
 * remaining functions probe a header, test an extension and build a dialog filter from the
 * decoders' format table.
 */
#include "host/media/media_source.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/media/decoder.h"
#include "host/media/media_file.h"
#include "host/media/media_stream.h"

namespace {

// Raised only when openSource succeeds and lowered in destroy; a failed open deletes its source
// directly and leaves the count alone.
std::atomic<int32_t> liveSources{0};
std::atomic<ShortMediaFn> shortHandler{nullptr};

// A caller that breaks the source contract is caught by the tracked source
// the host wraps around this one (plugin/tracked_source.h); a malformed
// block here is only refused.
class FileSource final : public MediaSource {
public:
    MediaStream* stream = nullptr;
    std::string path;
    std::atomic<bool> toldShort{false};  // named once, whoever finds it first
    int32_t fileChannels = 0;
    double rate = 0;

    void destroy() override;
    int32_t channelCount() override { return fileChannels; }
    double nativeRate() override { return rate; }
    // Asks the stream afresh on each call, so the length drops once the data is found to end
    // before the header's length.
    double lengthSeconds() override { return double(mediaStreamFrames(stream)) / rate; }
    void readBlock(SourceBlock* block) override;
};

// The stream closes first: until it has left the reader thread, that thread may still call
// streamEndedEarly with this object as context. The object then deletes itself, so no call may
// follow.
void FileSource::destroy() {
    closeMediaStream(stream);
    liveSources.fetch_sub(1);
    delete this;
}

// framesDone is cleared before the channel check, so a block with other than two channels reports
// 0 frames and its samples stay untouched.
void FileSource::readBlock(SourceBlock* block) {
    if (!block) return;
    block->framesDone = 0;
    if (block->channels != 2) return;
    block->framesDone = readMediaStream(stream, block->startSeconds, block->rate, block->samples, block->framesWanted);
}

bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

void tellShort(FileSource* source, int64_t statedFrames, int64_t realFrames) {
    // exchange returns the old value, so of two threads arriving together only one goes on. The
    // flag is used up even when no handler is set.
    if (source->toldShort.exchange(true)) return;
    ShortMediaFn handler = shortHandler.load();
    if (handler) handler(source->path.c_str(), statedFrames / source->rate, realFrames / source->rate);
}

void streamEndedEarly(void* context, int64_t lengthBefore, int64_t realFrames) {
    tellShort(static_cast<FileSource*>(context), lengthBefore, realFrames);
}

MediaSource* openSource(MediaBytes* bytes, const char* path, ReadsMayWaitFn readsMayWait, std::string* whyNot) {
    Decoder decoder;
    if (!openDecoder(bytes, &decoder, whyNot)) return nullptr;
    // Copied now because openMediaStream takes the decoder over and resets this one to an empty
    // Decoder.
    DecoderInfo info = decoder.info;
    FileSource* source = new (std::nothrow) FileSource;
    if (!source) {
        closeDecoder(&decoder);
        fail(whyNot, "out of memory");
        return nullptr;
    }
    // Path and rate must be set before the stream opens: its first fill can already call
    // streamEndedEarly, and tellShort reads both, dividing frames by rate (441,000 at 44,100 is 10
    // seconds).
    source->path = path;
    source->rate = info.rate;
    // A header found lying at open is told now; a cut found by reading, by
    // the stream (with the header's length, whatever was corrected first).
    int64_t stated = info.statedFrames > info.frames ? info.statedFrames : info.frames;
    source->stream = openMediaStream(&decoder, readsMayWait, whyNot, streamEndedEarly, source);
    if (!source->stream) {
        // The stream's failure path has closed the decoder already, so only the wrapper is left to
        // free.
        delete source;
        return nullptr;
    }
    source->fileChannels = info.channels;
    // Passes the stream's present length, which the first fill may have lowered below info.frames.
    // If that fill has reported an early end, toldShort drops this call.
    if (stated > info.frames) tellShort(source, stated, mediaStreamFrames(source->stream));
    liveSources.fetch_add(1);
    return source;
}

}  // namespace

MediaSource* openMediaSourceFromBytes(const uint8_t* bytes, size_t size, std::string* whyNot) {
    // Null is refused only together with a size; null with size 0 goes on as an empty block.
    if (!bytes && size) {
        fail(whyNot, "no bytes");
        return nullptr;
    }
    MediaBytes memory;
    if (!openMediaMemory(bytes, size, &memory)) {
        fail(whyNot, "out of memory");
        return nullptr;
    }
    return openSource(&memory, "", nullptr, whyNot);
}

MediaSource* openMediaSource(const char* path, std::string* whyNot) { return openMediaSource(path, nullptr, whyNot); }

MediaSource* openMediaSource(const char* path, ReadsMayWaitFn readsMayWait, std::string* whyNot) {
    if (!path || !*path) {
        fail(whyNot, "empty path");
        return nullptr;
    }
    MediaBytes file;
    if (!openMediaFile(path, &file, whyNot)) return nullptr;
    return openSource(&file, path, readsMayWait, whyNot);
}

// path must not be null, as openSource copies it into a std::string without a check.
MediaSource* openMediaSourceFromFile(MediaBytes* file, const char* path, ReadsMayWaitFn readsMayWait,
                                   std::string* whyNot) {
    return openSource(file, path, readsMayWait, whyNot);
}

bool probeMediaFile(const char* path, DecoderInfo* info, std::string* whyNot) {
    if (!path || !*path) return fail(whyNot, "empty path");
    MediaBytes file;
    if (!openMediaFile(path, &file, whyNot)) return false;
    Decoder decoder;
    // Has to be set before openDecoder, which gets the decoder with this wish already in its info.
    decoder.info.quick = true;
    if (!openDecoder(&file, &decoder, whyNot)) return false;
    *info = decoder.info;
    closeDecoder(&decoder);
    return true;
}

// Takes the extension without its dot: the table's entries have none, as the "*." added in
// mediaFilterList shows.
bool isPlayableExtension(const char* extension) {
    if (!extension) return false;
    char lower[8] = {};
    size_t n = 0;
    for (; extension[n] && n < sizeof lower - 1; ++n) lower[n] = char(std::tolower((unsigned char)extension[n]));
    // Text left over after seven characters means the extension is too long for the buffer; it is
    // refused rather than matched by its first seven.
    if (extension[n] || n == 0) return false;
    int32_t count = 0;
    const DecoderFormat* formats = decoderFormats(&count);
    for (int32_t i = 0; i < count; ++i)
        for (const char* e = formats[i].extensions; *e;) {
            const char* end = std::strchr(e, ';');
            size_t length = end ? size_t(end - e) : std::strlen(e);
            // Both lengths must agree, so "mp" does not match an entry "mp3". The step below skips
            // the ';' only where there is one, which leaves e on the final NUL after the last
            // entry.
            if (length == n && std::memcmp(e, lower, n) == 0) return true;
            e += length + (end ? 1 : 0);
        }
    return false;
}

std::string mediaFilterList() {
    int32_t count = 0;
    const DecoderFormat* formats = decoderFormats(&count);
    std::string all, each;
    for (int32_t i = 0; i < count; ++i) {
        std::string patterns = "*." + std::string(formats[i].extensions);
        // Turns "*.a;b" into "*.a;*.b". Stepping 3 passes the inserted text, whose own ';' would
        // otherwise be found again without end.
        for (size_t at = 0; (at = patterns.find(';', at)) != std::string::npos; at += 3) patterns.replace(at, 1, ";*.");
        all += (i ? ";" : "") + patterns;
        each += std::string(formats[i].format) + " files (" + patterns + ")" + '\0' + patterns + '\0';
    }
    // The NULs are added as char values, since a "\0" literal would append nothing. The string's
    // own terminator after the last one forms the closing empty text.
    return "Media files (" + all + ")" + '\0' + all + '\0' + each + "All files (*.*)" + '\0' + "*.*" + '\0';
}

int32_t liveMediaSourceCount() { return liveSources.load(); }

void watchShortMedia(ShortMediaFn onShort) { shortHandler.store(onShort); }
