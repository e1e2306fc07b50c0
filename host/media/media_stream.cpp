#include "host/media/media_stream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "host/media/resampler.h"
#include "host/media/wake_word.h"

namespace {

constexpr double kWindowSeconds = 8;
constexpr int64_t kMinWindowFrames = 65536;
constexpr int64_t kMaxWindowFrames = int64_t(1) << 20;
constexpr int64_t kKeepBehind = 4096;     // frames kept before the read position, for small steps back
constexpr int64_t kFillFrames = 16384;    // frames per fill step
constexpr int64_t kMinRefill = 4096;      // the reader waits until this much room is free
constexpr int64_t kWakeShare = 4;         // a read wakes the reader once a quarter of the window is free

// Window positions cross threads as one word: a generation, bumped when the
// window moves back, and a frame.
constexpr int kGenBits = 20;
constexpr uint64_t kGenMask = (uint64_t(1) << kGenBits) - 1;
constexpr int64_t kFrameBias = int64_t(1) << 43;

uint64_t pack(uint32_t gen, int64_t frame) { return uint64_t(gen & kGenMask) << (64 - kGenBits) | uint64_t(frame + kFrameBias); }
uint32_t genOf(uint64_t word) { return uint32_t(word >> (64 - kGenBits)); }
int64_t frameOf(uint64_t word) { return int64_t(word & ((uint64_t(1) << (64 - kGenBits)) - 1)) - kFrameBias; }

std::atomic<int64_t> silentFrames{0}, windowMoves{0}, readerWakes{0};
std::atomic<int32_t> openStreams{0};
std::atomic<int64_t> bufferBytes{0};
std::atomic<double> lastOutputRate{0};
std::atomic<bool> offline{false};

}  // namespace

struct MediaStream {
    Decoder decoder;
    ReadsMayWaitFn readsMayWait = nullptr;
    EarlyEndFn onEarlyEnd = nullptr;
    void* earlyEndContext = nullptr;
    // Written by the filler when the data ends early, read by every side.
    std::atomic<int64_t> clipFrames{0};
    std::atomic<int64_t> streamEnd{0};  // clipFrames + kClipPadFrames
    int64_t streamStart = -kClipPadFrames;  // silence pads the clip on both sides
    bool resident = false;                                  // the whole stream fits the window
    bool registered = false;                                // with the reader thread
    double* ring = nullptr;
    int64_t capacity = 0;  // frames

    // Consumer to filler: the generation and the first frame still needed.
    std::atomic<uint64_t> want{0};
    // Filler to consumer: the generation and one past the last frame written.
    std::atomic<uint64_t> have{0};

    std::mutex fillLock;  // the reader thread, or a read that may wait
    uint32_t fillGen = 0;
    int64_t head = 0;

    // The reading side; reads come one at a time.
    uint32_t gen = 0;
    int64_t tail = 0;
    RateGrid grid;
    Resampler* resampler = nullptr;  // for grid's rate pair; none at the clip's own rate
};

namespace {

// Under fillLock: a read ran out at `at`; when the data ends there, the
// stream ends there too. The frames after it are already silence.
void noteRanOut(MediaStream* s, int64_t at) {
    s->decoder.ranOutAt = -1;
    int64_t before = s->clipFrames.load(std::memory_order_relaxed);
    if (at >= before || !dataEndsAt(&s->decoder, at)) return;
    s->clipFrames.store(at, std::memory_order_release);
    s->streamEnd.store(at + kClipPadFrames, std::memory_order_release);
    if (s->onEarlyEnd) s->onEarlyEnd(s->earlyEndContext, before, at);
}

// Frames [from, from + n) of the stream into their slots.
void writeFrames(MediaStream* s, int64_t from, int64_t n) {
    const int64_t end = from + n;
    for (int64_t f = from; f < end;) {
        int64_t slot = (f + kClipPadFrames) % s->capacity;
        int64_t run = std::min(end - f, s->capacity - slot);
        double* dst = s->ring + 2 * slot;
        for (int64_t done = 0; done < run;) {
            int64_t frame = f + done;
            int64_t clip = s->clipFrames.load(std::memory_order_relaxed);
            if (frame < 0 || frame >= clip) {
                int64_t zeros = frame < 0 ? std::min(run - done, -frame) : run - done;
                std::memset(dst + 2 * done, 0, size_t(zeros) * 2 * sizeof(double));
                done += zeros;
                continue;
            }
            // A file that shrank or failed under us plays silence.
            int64_t want = std::min(run - done, clip - frame);
            decodeFramesAt(&s->decoder, frame, want, dst + 2 * done);
            if (s->decoder.ranOutAt >= 0) noteRanOut(s, s->decoder.ranOutAt);
            done += want;
        }
        f += run;
    }
}

// One step of filling, under fillLock: follows the reading side's wish and
// writes at most maxFrames; returns how many it wrote.
int64_t fillStep(MediaStream* s, int64_t maxFrames, int64_t minFrames) {
    uint64_t w = s->want.load(std::memory_order_acquire);
    uint32_t g = genOf(w);
    int64_t tail = frameOf(w);
    if (g != s->fillGen) {
        s->fillGen = g;
        s->head = tail;
        s->have.store(pack(g, tail), std::memory_order_release);
        minFrames = 0;
    } else if (s->head < tail) {
        s->head = tail;  // the reads jumped ahead: skip what they passed
        minFrames = 0;
    }
    int64_t end = s->streamEnd.load(std::memory_order_relaxed);
    int64_t n = std::min({s->capacity - (s->head - tail), maxFrames, end - s->head});
    if (n <= 0 || (n < minFrames && s->head + n < end)) return 0;
    writeFrames(s, s->head, n);
    s->head += n;
    s->have.store(pack(g, s->head), std::memory_order_release);
    return n;
}

// The reader thread and the streams it serves. It sleeps on the bell when
// no stream has room to fill; a read that leaves a quarter of its window
// free rings it, so a sequential read wakes it a few times per window.
struct Reader {
    std::mutex lock;  // held while the thread serves streams; open and close take it
    std::vector<MediaStream*> streams;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
    std::atomic<bool> held{false};
    WakeWord bell;
};

Reader& reader() {
    static Reader* r = new Reader;  // never destroyed: its thread ends with the last stream
    return *r;
}

bool serve(MediaStream* s) {
    if (!s->fillLock.try_lock()) return false;
    int64_t n = fillStep(s, kFillFrames, kMinRefill);
    s->fillLock.unlock();
    return n > 0;
}

// A stream whose fill lock was taken by a read that waits is passed over;
// that read fills what it needs and rings when it leaves room.
void readerLoop(std::shared_ptr<std::atomic<bool>> stop) {
    Reader& r = reader();
    for (;;) {
        // The bell before the stop flag: a stop that comes between them has
        // rung after `seen`, so the wait below returns at once.
        uint32_t seen = r.bell.value.load();
        if (stop->load()) break;
        bool busy = false;
        {
            std::lock_guard<std::mutex> hold(r.lock);
            if (!r.held.load())
                for (MediaStream* s : r.streams) busy |= serve(s);
        }
        if (busy) continue;
        waitForWakeWord(&r.bell, seen, -1);
        readerWakes.fetch_add(1, std::memory_order_relaxed);
    }
}

void registerStream(MediaStream* s) {
    Reader& r = reader();
    std::lock_guard<std::mutex> hold(r.lock);
    r.streams.push_back(s);
    if (!r.thread.joinable()) {
        r.stop = std::make_shared<std::atomic<bool>>(false);
        r.thread = std::thread(readerLoop, r.stop);
    }
}

void unregisterStream(MediaStream* s) {
    Reader& r = reader();
    std::thread ending;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        r.streams.erase(std::remove(r.streams.begin(), r.streams.end(), s), r.streams.end());
        if (r.streams.empty() && r.thread.joinable()) {
            r.stop->store(true);
            ending = std::move(r.thread);
        }
    }
    bumpWakeWord(&r.bell);
    if (ending.joinable()) ending.join();
}

bool fail(std::string* whyNot, const char* reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

// First output frame of a read, or -1 when the start is unusable.
int64_t firstFrame(double startSeconds, double rate) {
    double n = startSeconds * rate;
    if (!(n >= 0) || n > 4e15) return -1;
    return std::llround(n);
}

// Moves the window so that it starts at most kKeepBehind before `from`.
void placeWindow(MediaStream* s, int64_t from) {
    if (s->resident) return;
    int64_t start = std::max(from - kKeepBehind, s->streamStart);
    if (from < s->tail) {
        s->gen = (s->gen + 1) & uint32_t(kGenMask);
        s->tail = start;
        s->want.store(pack(s->gen, s->tail), std::memory_order_release);
        windowMoves.fetch_add(1, std::memory_order_relaxed);
    } else if (start > s->tail) {
        s->tail = start;
        s->want.store(pack(s->gen, s->tail), std::memory_order_release);
    }
}

// One past the last frame a read may use now.
int64_t readableLimit(MediaStream* s) {
    uint64_t h = s->have.load(std::memory_order_acquire);
    return genOf(h) == s->gen ? frameOf(h) : s->streamStart;
}

// Rings the reader when the window has room worth a wake-up (or room for
// all the stream has left).
void ringReaderIfRoom(MediaStream* s) {
    if (!s->registered) return;
    int64_t readable = readableLimit(s);
    int64_t room = s->capacity - (readable - s->tail);
    int64_t left = s->streamEnd.load(std::memory_order_acquire) - readable;
    bool worthIt = left > 0 && (room >= s->capacity / kWakeShare || room >= left);
    if (worthIt) bumpWakeWord(&reader().bell);
}

// The resampler for a new grid, made before the first read where the rate
// is known, so that the audio thread rarely makes one.
void useGrid(MediaStream* s, const RateGrid& grid) {
    closeResampler(s->resampler);
    s->grid = grid;
    s->resampler = openResampler(grid);
}

void fillUntil(MediaStream* s, int64_t needEnd) {
    std::lock_guard<std::mutex> hold(s->fillLock);
    while (readableLimit(s) < needEnd)
        if (fillStep(s, kFillFrames, 0) == 0) return;
}

}  // namespace

MediaStream* openMediaStream(Decoder* decoder, ReadsMayWaitFn readsMayWait, std::string* whyNot, EarlyEndFn onEarlyEnd,
                         void* context) {
    MediaStream* s = new (std::nothrow) MediaStream;
    if (!s) {
        closeDecoder(decoder);
        fail(whyNot, "out of memory");
        return nullptr;
    }
    s->decoder = *decoder;
    *decoder = Decoder{};
    const DecoderInfo& header = s->decoder.info;
    s->readsMayWait = readsMayWait;
    s->onEarlyEnd = onEarlyEnd;
    s->earlyEndContext = context;
    s->clipFrames.store(header.frames);
    s->streamEnd.store(header.frames + kClipPadFrames);
    int64_t window = std::clamp<int64_t>(int64_t(std::ceil(kWindowSeconds * header.rate)), kMinWindowFrames, kMaxWindowFrames);
    s->capacity = std::min(window, s->streamEnd.load() - s->streamStart);
    s->resident = s->capacity == s->streamEnd.load() - s->streamStart;
    s->ring = static_cast<double*>(std::malloc(size_t(s->capacity) * 2 * sizeof(double)));
    if (!s->ring) {
        closeMediaStream(s);
        fail(whyNot, "out of memory");
        return nullptr;
    }
    s->tail = s->streamStart;
    s->want.store(pack(0, s->streamStart));
    s->have.store(pack(0, s->streamStart));
    s->head = s->streamStart;
    {
        std::lock_guard<std::mutex> hold(s->fillLock);
        while (fillStep(s, kFillFrames, 0) > 0) {
        }
    }
    // The resampler for the rate the host last asked for, so that the first
    // read of this item already has it.
    RateGrid grid;
    double rate = lastOutputRate.load();
    if (rate != 0 && makeRateGrid(header.rate, rate, &grid)) useGrid(s, grid);
    openStreams.fetch_add(1);
    bufferBytes.fetch_add(int64_t(mediaStreamBufferBytes(s)));
    s->registered = !s->resident;
    if (s->registered) registerStream(s);
    return s;
}

void closeMediaStream(MediaStream* s) {
    if (!s) return;
    if (s->registered) unregisterStream(s);
    if (s->ring) {
        bufferBytes.fetch_sub(int64_t(mediaStreamBufferBytes(s)));
        openStreams.fetch_sub(1);
    }
    closeResampler(s->resampler);
    closeDecoder(&s->decoder);
    std::free(s->ring);
    delete s;
}

int32_t readMediaStream(MediaStream* s, double startSeconds, double rate, double* out, int32_t framesWanted) {
    if (!out || framesWanted <= 0 || !std::isfinite(rate) || !(rate > 0)) return 0;
    if (s->grid.rate != rate) {
        RateGrid grid;
        if (!makeRateGrid(s->decoder.info.rate, rate, &grid)) return 0;
        useGrid(s, grid);
    }
    int64_t n0 = firstFrame(startSeconds, rate);
    int64_t total = gridLength(s->grid, s->clipFrames.load(std::memory_order_acquire));
    if (n0 < 0 || n0 >= total) return 0;
    int32_t count = total - n0 < framesWanted ? int32_t(total - n0) : framesWanted;
    lastOutputRate.store(rate, std::memory_order_relaxed);
    const RateGrid& grid = s->grid;
    bool mayWait = !s->readsMayWait || s->readsMayWait();
    const FrameRing ring{s->ring, s->capacity};
    const int64_t reach = grid.equal ? 1 : kFeedFrames;
    int32_t done = 0;
    placeWindow(s, firstNeededFrame(grid, s->resampler, n0));
    for (;;) {
        int64_t limit = s->resident ? s->streamEnd.load(std::memory_order_acquire) : readableLimit(s);
        int32_t got = readGridFrames(grid, s->resampler, ring, s->clipFrames.load(std::memory_order_acquire), n0 + done,
                                     count - done, limit, out + 2 * done);
        done += got;
        if (done == count || !mayWait) break;
        int64_t from = firstNeededFrame(grid, s->resampler, n0 + done);
        placeWindow(s, from);
        int64_t before = readableLimit(s);
        fillUntil(s, from + reach);
        if (got == 0 && readableLimit(s) == before) break;  // nothing more to read
    }
    // The data may have been found to end during this read: it is short there.
    int64_t now = gridLength(grid, s->clipFrames.load(std::memory_order_acquire));
    int32_t real = int32_t(std::clamp<int64_t>(now - n0, 0, count));
    if (done < count) {
        std::memset(out + 2 * done, 0, size_t(count - done) * 2 * sizeof(double));
        if (done < real) silentFrames.fetch_add(real - done, std::memory_order_relaxed);
    }
    ringReaderIfRoom(s);
    return real;
}

int64_t mediaStreamFrames(const MediaStream* s) { return s->clipFrames.load(std::memory_order_acquire); }

size_t mediaStreamBufferBytes(const MediaStream* s) {
    return size_t(s->capacity) * 2 * sizeof(double) + s->decoder.ops->heldBytes(s->decoder.state);
}

MediaStreamStats mediaStreamStats() {
    MediaStreamStats stats;
    stats.silentFrames = silentFrames.load();
    stats.moves = windowMoves.load();
    stats.openStreams = openStreams.load();
    stats.bufferBytes = bufferBytes.load();
    stats.readerWakes = readerWakes.load();
    return stats;
}

void setOfflineRender(bool on) { offline.store(on); }
bool offlineRender() { return offline.load(std::memory_order_relaxed); }

void holdMediaReader(bool held) {
    reader().held.store(held);
    bumpWakeWord(&reader().bell);
}
