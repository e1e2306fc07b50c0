#include "host/media/resampler.h"

#include <soxr.h>

#include "host/media/wav_reader.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

bool usableRate(double rate) { return std::isfinite(rate) && rate > 0; }

// The upper bound keeps the later casts to int64_t exact.
bool wholeRate(double rate) { return rate <= 2147483647.0 && rate == std::floor(rate); }

int64_t gcd(int64_t a, int64_t b) {
    while (b) {
        int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

const double kSilence[2 * kFeedFrames] = {};

// The filter rings over a peak: a clip at the bound (a loud header gain)
// comes out up to 5 dB over it. The bound holds after the filter too.
void boundSamples(double* x, int64_t n) {
    for (int64_t i = 0; i < n; ++i) x[i] = x[i] > kMaxFloatSample ? kMaxFloatSample : x[i] < -kMaxFloatSample ? -kMaxFloatSample : x[i];
}

}  // namespace

struct Resampler {
    soxr_t soxr = nullptr;
    RateGrid grid;
    bool started = false;  // the filter has seen the clip from nextIn's anchor on
    int64_t nextOut = 0;   // output frame the filter gives next
    int64_t nextIn = 0;    // clip frame it takes next
    double discard[2 * kFeedFrames];
};

bool makeRateGrid(double clipRate, double rate, RateGrid* grid) {
    *grid = RateGrid{};
    if (!usableRate(rate) || !usableRate(clipRate)) return false;
    RateGrid& g = *grid;
    g.clipRate = clipRate;
    g.rate = rate;
    g.equal = rate == clipRate;
    if (wholeRate(clipRate) && wholeRate(rate)) {
        int64_t c = int64_t(clipRate), r = int64_t(rate), d = gcd(c, r);
        if (r / d <= kMaxExactPhases) {
            g.exact = true;
            g.step = c / d;
            g.den = r / d;
        }
    }
    return true;
}

int64_t gridLength(const RateGrid& g, int64_t clipFrames) {
    if (clipFrames <= 0 || g.rate <= 0) return 0;
    if (g.equal) return clipFrames;
    // Frame n counts while n * step / den < clipFrames, so the count is a quotient rounded up. For
    // 100 frames at 147/160 it is 109: frame 108 stands at 99.2, frame 109 at 100.1.
    if (g.exact) return (clipFrames * g.den + g.step - 1) / g.step;
    double estimate = std::ceil(double(clipFrames) * g.rate / g.clipRate);
    // Written as a negation so that NaN fails too; the cast below needs a value that fits int64_t.
    if (!(estimate < 4e18)) return 0;
    // Rounding can put the estimate off near the end, so the loops settle it with the same
    // position formula that readGridFrames uses.
    int64_t n = int64_t(estimate);
    while (n > 0 && double(n - 1) * g.clipRate / g.rate >= double(clipFrames)) --n;
    while (double(n) * g.clipRate / g.rate < double(clipFrames)) ++n;
    return n;
}

Resampler* openResampler(const RateGrid& grid) {
    if (grid.equal || grid.rate <= 0) return nullptr;
    Resampler* r = new (std::nothrow) Resampler;
    if (!r) return nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    r->soxr = soxr_create(grid.clipRate, grid.rate, 2, &error, &io, &quality, &runtime);
    if (!r->soxr || error) {
        closeResampler(r);
        return nullptr;
    }
    r->grid = grid;
    return r;
}

void closeResampler(Resampler* r) {
    if (!r) return;
    soxr_delete(r->soxr);
    delete r;
}

namespace {

// Where a filter started anew for output frame n begins: an output frame
// kRestartFrames or more before n, and the clip frame at its position.
void restartPoint(const RateGrid& g, int64_t n, int64_t* out, int64_t* in) {
    int64_t target = n - kRestartFrames;
    if (target <= 0) {
        *out = *in = 0;  // before the clip all is silence, as in a fresh filter
        return;
    }
    if (g.exact) {
        int64_t k = target / g.den;
        *out = k * g.den;
        *in = k * g.step;
        return;
    }
    *in = int64_t(std::floor(double(target) * g.clipRate / g.rate));
    *out = std::llround(double(*in) * g.rate / g.clipRate);
}

// Follows the last read, or lies a little after it: the filter runs on.
bool continues(const Resampler* r, int64_t n) {
    return r->started && n >= r->nextOut && n - r->nextOut <= kRestartFrames;
}

int32_t copyFrames(const FrameRing& ring, int64_t n0, int32_t count, int64_t limitFrame, double* out) {
    int64_t end = n0 + count < limitFrame ? n0 + count : limitFrame;
    int32_t done = 0;
    int64_t slot = (n0 + kClipPadFrames) % ring.capacity;
    while (n0 + done < end) {
        int64_t run = end - (n0 + done);
        // A run stops at the ring's physical end and the next one starts at slot 0. When
        // limitFrame is at or before n0, nothing is copied.
        if (run > ring.capacity - slot) run = ring.capacity - slot;
        std::memcpy(out + 2 * done, ring.samples + 2 * slot, size_t(run) * 2 * sizeof(double));
        done += int32_t(run);
        slot = 0;
    }
    return done;
}

// The clip frames from f on that the window holds in one run, at most
// kFeedFrames; before and after the clip, silence, which is always there.
int64_t inputRun(const FrameRing& ring, int64_t clipFrames, int64_t f, int64_t limitFrame, const double** in) {
    *in = kSilence;
    if (f < 0) return -f < kFeedFrames ? -f : kFeedFrames;
    if (f >= clipFrames) return kFeedFrames;
    int64_t end = limitFrame < clipFrames ? limitFrame : clipFrames;
    int64_t slot = (f + kClipPadFrames) % ring.capacity;
    int64_t run = end - f;
    if (run > ring.capacity - slot) run = ring.capacity - slot;
    if (run > kFeedFrames) run = kFeedFrames;
    if (run <= 0) return 0;
    *in = ring.samples + 2 * slot;
    return run;
}

}  // namespace

int64_t firstNeededFrame(const RateGrid& g, const Resampler* r, int64_t n) {
    if (g.equal) return n;
    if (r && continues(r, n)) return r->nextIn;
    int64_t out, in;
    restartPoint(g, n, &out, &in);
    return in;
}

int32_t readGridFrames(const RateGrid& g, Resampler* r, const FrameRing& ring, int64_t clipFrames, int64_t n0,
                       int32_t count, int64_t limitFrame, double* out) {
    if (count <= 0 || n0 < 0) return 0;
    if (g.equal) return copyFrames(ring, n0, count, limitFrame, out);
    if (!r) return 0;
    if (!continues(r, n0)) {
        if (r->started && soxr_clear(r->soxr)) return 0;
        restartPoint(g, n0, &r->nextOut, &r->nextIn);
        r->started = true;
    }
    int32_t done = 0;
    while (done < count) {
        bool discarding = r->nextOut < n0;
        size_t room = discarding ? size_t(n0 - r->nextOut < kFeedFrames ? n0 - r->nextOut : kFeedFrames)
                                 : size_t(count - done);
        double* to = discarding ? r->discard : out + 2 * done;
        size_t used = 0, made = 0;
        const double* in = nullptr;
        int64_t run = inputRun(ring, clipFrames, r->nextIn, limitFrame, &in);
        if (soxr_process(r->soxr, in, size_t(run), &used, to, room, &made)) break;
        r->nextIn += int64_t(used);
        r->nextOut += int64_t(made);
        if (!discarding) {
            boundSamples(to, 2 * int64_t(made));
            done += int32_t(made);
        }
        // Nothing moved: the window has not reached the frames the filter
        // needs.
        if (used == 0 && made == 0) break;
    }
    return done;
}
