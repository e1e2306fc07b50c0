/*
 * Converts a stereo clip to another rate by weighing the clip frames around each output position
 * with a windowed sinc. makeRateGrid turns a rate pair into a filter shape and a rule for
 * positions, and the other calls work from that grid. Coefficients come from computeRow, either
 * beforehand into a shared table in filterSlots or into stack scratch during a read. Readers scan
 * the slots without locking, while building and releasing share one mutex. A caller makes the
 * grid, finds or builds a filter if it wants one, and reads from a ring already filled from
 * firstTapFrame on.
 */
#include "host/media/resampler.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kZeroCrossings = 32;
constexpr double kCutoff = 0.92;
constexpr double kBeta = 8;
constexpr int kWindowSteps = 4096;
constexpr int32_t kMaxInterpolationPhases = 1024;
constexpr int64_t kMaxTableCoefficients = int64_t(1) << 18;  // 2 MiB of doubles per rate pair
constexpr int kFilterSlots = 32;

// I0(beta * sqrt(y)) from its power series in y, so that no square root is
// needed and the table can be built by the compiler.
constexpr double besselI0OfRoot(double y) {
    // Each term is the last one times q / k^2. At y = 1, q is 16 and the terms run 1, 16, 64,
    // 113.8, shrinking once k passes 4, so 60 steps go far beyond double precision.
    double term = 1, sum = 1, q = kBeta * kBeta * y / 4;
    for (int k = 1; k < 60; ++k) {
        term *= q / (double(k) * k);
        sum += term;
    }
    return sum;
}

// Kaiser window indexed by y = 1 - u^2 for u in [-1, 1]: smooth in y, so a
// linear look-up is accurate.
constexpr std::array<double, kWindowSteps + 1> makeWindowTable() {
    std::array<double, kWindowSteps + 1> t{};
    double peak = besselI0OfRoot(1);
    for (int i = 0; i <= kWindowSteps; ++i) t[i] = besselI0OfRoot(double(i) / kWindowSteps) / peak;
    return t;
}

constexpr std::array<double, kWindowSteps + 1> kWindow = makeWindowTable();

double windowAt(double u) {
    double y = 1 - u * u;
    if (y <= 0) return 0;
    double x = y * kWindowSteps;
    int i = int(x);
    // At u = 0, y is 1 and i is 4096, the last entry; interpolating there would read one past the
    // table.
    if (i >= kWindowSteps) return kWindow[kWindowSteps];
    return kWindow[i] + (kWindow[i + 1] - kWindow[i]) * (x - i);
}

bool usableRate(double rate) { return std::isfinite(rate) && rate > 0; }

// The upper bound keeps the later casts to int64_t exact.
bool wholeRate(double rate) { return rate <= 2147483647.0 && rate == std::floor(rate); }

// Euclid's method: 44100 and 48000 give 300, which reduces the pair to step 147 and den 160.
int64_t gcd(int64_t a, int64_t b) {
    while (b) {
        int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// The coefficients for a position `fraction` past a clip frame, tap t
// weighing the frame halfTaps - 1 - t before it; normalised so that they sum
// to one. Table rows and on-the-spot reads both come from this one body of
// code, never inlined or cloned, so they agree to the bit even where
// intermediates carry extra precision (x87).
#if defined(__clang__)
#define SINGLE_BODY __attribute__((noinline))
#else
#define SINGLE_BODY __attribute__((noipa))
#endif
SINGLE_BODY void computeRow(const RateGrid& g, double fraction, double* row) {
    double weights = 0;
    double step = kPi * g.cutoff;
    for (int32_t t = 0; t < g.taps; ++t) {
        double d = fraction + double(g.halfTaps - 1 - t);
        double theta = step * d;
        double sinc = theta == 0 ? 1.0 : std::sin(theta) / theta;
        // Rounding taps up to a multiple of 4 can leave taps outside the half width; they get
        // weight 0.
        double w = std::fabs(d) >= g.halfWidth ? 0.0 : sinc * windowAt(d / g.halfWidth);
        row[t] = w;
        weights += w;
    }
    for (int32_t t = 0; t < g.taps; ++t) row[t] /= weights;
}

// Sum of taps frames times their coefficients, both channels at once.
inline void dotStereo(const double* x, const double* c, int32_t taps, double* out) {
#if defined(__SSE2__)
    // Each register holds one frame, left and right, and the unpack calls copy one coefficient
    // into both lanes. The four sums cover the four taps of a pass; as taps is a multiple of 4, no
    // remainder loop is needed.
    __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd(), a2 = _mm_setzero_pd(), a3 = _mm_setzero_pd();
    for (int32_t t = 0; t < taps; t += 4) {
        __m128d c01 = _mm_loadu_pd(c + t), c23 = _mm_loadu_pd(c + t + 2);
        a0 = _mm_add_pd(a0, _mm_mul_pd(_mm_loadu_pd(x + 2 * t), _mm_unpacklo_pd(c01, c01)));
        a1 = _mm_add_pd(a1, _mm_mul_pd(_mm_loadu_pd(x + 2 * t + 2), _mm_unpackhi_pd(c01, c01)));
        a2 = _mm_add_pd(a2, _mm_mul_pd(_mm_loadu_pd(x + 2 * t + 4), _mm_unpacklo_pd(c23, c23)));
        a3 = _mm_add_pd(a3, _mm_mul_pd(_mm_loadu_pd(x + 2 * t + 6), _mm_unpackhi_pd(c23, c23)));
    }
    _mm_storeu_pd(out, _mm_add_pd(_mm_add_pd(a0, a1), _mm_add_pd(a2, a3)));
#else
    double l0 = 0, r0 = 0, l1 = 0, r1 = 0;
    for (int32_t t = 0; t < taps; t += 2) {
        l0 += x[2 * t] * c[t];
        r0 += x[2 * t + 1] * c[t];
        l1 += x[2 * t + 2] * c[t + 1];
        r1 += x[2 * t + 3] * c[t + 1];
    }
    out[0] = l0 + l1;
    out[1] = r0 + r1;
#endif
}

}  // namespace

// The two rates are the key, compared exactly, because they determine all the rest of the grid.
// Row k starts at rows + k * taps.
struct ResampleFilter {
    double clipRate = 0, rate = 0;
    int32_t taps = 0;
    double* rows = nullptr;  // phases rows of taps (one more for interpolated grids)
};

namespace {

// Filled from the front and emptied only all together, so the first null slot ends a search.
std::atomic<const ResampleFilter*> filterSlots[kFilterSlots];
std::mutex filterBuildLock;

// Interpolation at phase k also reads row k + 1, so the last phase needs an extra row at fraction
// 1.
int32_t tableRows(const RateGrid& g) { return g.exact ? g.phases : g.phases + 1; }

}  // namespace

bool makeRateGrid(double clipRate, double rate, RateGrid* grid) {
    *grid = RateGrid{};
    if (!usableRate(rate) || !usableRate(clipRate)) return false;
    RateGrid& g = *grid;
    g.clipRate = clipRate;
    g.rate = rate;
    g.equal = rate == clipRate;
    // Going down in rate lowers the cutoff and widens the filter. 96000 to 48000 gives cutoff
    // 0.46, half width 69.6, halfTaps 70 and 140 taps; 44100 to 48000 keeps 0.92 and gives 34.8,
    // 35 and 72.
    g.cutoff = kCutoff * (rate < clipRate ? rate / clipRate : 1.0);
    g.halfWidth = std::fmin(kZeroCrossings / g.cutoff, kMaxKernelHalfWidth);
    g.halfTaps = int32_t(std::ceil(g.halfWidth));
    if (g.halfTaps < 1) g.halfTaps = 1;
    g.taps = (2 * g.halfTaps + 3) / 4 * 4;
    if (wholeRate(clipRate) && wholeRate(rate)) {
        int64_t c = int64_t(clipRate), r = int64_t(rate), d = gcd(c, r);
        // Both the phase count and the table size must fit. 44100 to 48000 needs 160 rows of 72
        // coefficients; 44100 to 44101 would need 44101 rows and is interpolated instead.
        if (r / d <= kMaxExactPhases && r / d * g.taps <= kMaxTableCoefficients) {
            g.exact = true;
            g.step = c / d;
            g.den = r / d;
            g.phases = int32_t(g.den);
        }
    }
    if (!g.exact) {
        // Narrow filters are smooth across phases and need fewer steps.
        double steps = std::ceil(kMaxInterpolationPhases * g.cutoff / kCutoff);
        g.phases = int32_t(std::fmax(16, std::fmin(kMaxInterpolationPhases, steps)));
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

int64_t firstTapFrame(const RateGrid& g, int64_t n) {
    if (g.equal) return n;
    int64_t i = g.exact ? n * g.step / g.den : int64_t(std::floor(double(n) * g.clipRate / g.rate));
    // Negative near the clip's start: n = 0 with halfTaps 35 gives -34, which falls in the ring's
    // leading pad.
    return i - g.halfTaps + 1;
}

const ResampleFilter* findResampleFilter(const RateGrid& g) {
    for (const std::atomic<const ResampleFilter*>& slot : filterSlots) {
        // Pairs with the release store in buildResampleFilter, so a reader that sees the pointer
        // also sees the finished rows.
        const ResampleFilter* f = slot.load(std::memory_order_acquire);
        if (!f) return nullptr;  // slots fill in order
        if (f->clipRate == g.clipRate && f->rate == g.rate) return f;
    }
    return nullptr;
}

const ResampleFilter* buildResampleFilter(const RateGrid& g) {
    if (g.equal || g.taps <= 0) return nullptr;
    std::lock_guard<std::mutex> hold(filterBuildLock);
    // Looks again under the lock, as another thread may have built this table in the meantime.
    const ResampleFilter* found = findResampleFilter(g);
    if (found) return found;
    for (std::atomic<const ResampleFilter*>& slot : filterSlots) {
        // Relaxed is enough here: slots are changed only under the lock that is held.
        if (slot.load(std::memory_order_relaxed)) continue;
        ResampleFilter* f = new (std::nothrow) ResampleFilter;
        if (!f) return nullptr;
        f->rows = static_cast<double*>(std::malloc(sizeof(double) * size_t(tableRows(g)) * size_t(g.taps)));
        if (!f->rows) {
            delete f;
            return nullptr;
        }
        f->clipRate = g.clipRate;
        f->rate = g.rate;
        f->taps = g.taps;
        // All rows are written before the store below makes the table visible to readers that take
        // no lock.
        for (int32_t k = 0; k < tableRows(g); ++k) computeRow(g, double(k) / double(g.phases), f->rows + size_t(k) * g.taps);
        slot.store(f, std::memory_order_release);
        return f;
    }
    return nullptr;
}

// Frees the tables themselves, so any filter pointer obtained earlier is dangling afterwards.
void releaseResampleFilters() {
    std::lock_guard<std::mutex> hold(filterBuildLock);
    for (std::atomic<const ResampleFilter*>& slot : filterSlots) {
        const ResampleFilter* f = slot.exchange(nullptr);
        if (!f) break;
        std::free(f->rows);
        delete f;
    }
}

namespace {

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

// The phase row of a table, or the same row computed into scratch.
inline const double* rowFor(const RateGrid& g, const ResampleFilter* filter, int32_t k, double* scratch) {
    if (filter) return filter->rows + size_t(k) * g.taps;
    computeRow(g, double(k) / double(g.phases), scratch);
    return scratch;
}

}  // namespace

int32_t readGridFrames(const RateGrid& g, const ResampleFilter* filter, const FrameRing& ring, int64_t n0,
                       int32_t count, int64_t limitFrame, double* out) {
    if (count <= 0 || n0 < 0) return 0;
    if (g.equal) return copyFrames(ring, n0, count, limitFrame, out);
    // Two rows, since an interpolated frame needs rows k and k + 1 at the same time; they live on
    // the stack because a read may not allocate.
    double scratch[2][kMaxTaps];
    int64_t i, remainder = 0;
    double position = 0;
    if (g.exact) {
        // At 147/160, n0 = 3 gives 441 / 160: clip frame 2 with remainder 121, which is also the
        // row number.
        i = n0 * g.step / g.den;
        remainder = n0 * g.step % g.den;
    } else {
        position = double(n0) * g.clipRate / g.rate;
        i = int64_t(std::floor(position));
    }
    const int64_t stepWhole = g.exact ? g.step / g.den : 0, stepRest = g.exact ? g.step % g.den : 0;
    // The second modulo keeps the slot from going negative, since % in C++ takes the sign of its
    // left operand.
    int64_t slot = ((i - g.halfTaps + 1 + kClipPadFrames) % ring.capacity + ring.capacity) % ring.capacity;
    int32_t j = 0;
    for (; j < count; ++j) {
        // A frame is written only if its last tap lies before limitFrame, so a short count means
        // the window must be filled further.
        if (i - g.halfTaps + 1 + g.taps > limitFrame) break;
        const double* x = ring.samples + 2 * slot;
        if (g.exact) {
            dotStereo(x, rowFor(g, filter, int32_t(remainder), scratch[0]), g.taps, out + 2 * j);
        } else {
            double phase = (position - double(i)) * g.phases;
            int32_t k = int32_t(phase);
            // The product can round up to phases itself. Then blend becomes 1 and the result is
            // row k + 1, still inside the table.
            if (k >= g.phases) k = g.phases - 1;
            double blend = phase - k, a[2], b[2];
            dotStereo(x, rowFor(g, filter, k, scratch[0]), g.taps, a);
            dotStereo(x, rowFor(g, filter, k + 1, scratch[1]), g.taps, b);
            out[2 * j] = a[0] + blend * (b[0] - a[0]);
            out[2 * j + 1] = a[1] + blend * (b[1] - a[1]);
        }
        int64_t next;
        if (g.exact) {
            next = i + stepWhole;
            remainder += stepRest;
            // Both parts are below den, so one subtraction is enough. From remainder 121, adding
            // 147 gives 268, which leaves 108 and moves one frame on.
            if (remainder >= g.den) {
                remainder -= g.den;
                ++next;
            }
        } else {
            // Computed afresh from the index instead of summed up, so errors do not build up and a
            // read split in pieces lands on the same positions.
            position = double(n0 + j + 1) * g.clipRate / g.rate;
            next = int64_t(std::floor(position));
        }
        slot += next - i;
        // With a large ratio one step can exceed the capacity, so a single subtraction would not
        // do.
        if (slot >= ring.capacity) slot %= ring.capacity;
        i = next;
    }
    return j;
}
