#include "host/media/resampler.h"

#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kZeroCrossings = 32;
constexpr double kCutoff = 0.92;
constexpr double kBeta = 8;
constexpr int kWindowSteps = 4096;

// I0(beta * sqrt(y)) from its power series in y, so that no square root is
// needed and the table can be built by the compiler.
constexpr double besselI0OfRoot(double y) {
    double term = 1, sum = 1, q = kBeta * kBeta * y / 4;
    for (int k = 1; k < 60; ++k) {
        term *= q / (double(k) * k);
        sum += term;
    }
    return sum;
}

// Kaiser window indexed by y = 1 - u^2 for u in [-1, 1]: smooth in y, so a
// linear look-up is accurate, and no square root per tap.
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
    if (i >= kWindowSteps) return kWindow[kWindowSteps];
    return kWindow[i] + (kWindow[i + 1] - kWindow[i]) * (x - i);
}

struct Kernel {
    double cutoff;     // of the clip's Nyquist frequency
    double halfWidth;  // clip frames each side
    double sinStep, cosStep;
};

Kernel makeKernel(double clipRate, double rate) {
    Kernel k;
    k.cutoff = kCutoff * (rate < clipRate ? rate / clipRate : 1.0);
    k.halfWidth = std::fmin(kZeroCrossings / k.cutoff, kMaxKernelHalfWidth);
    k.sinStep = std::sin(kPi * k.cutoff);
    k.cosStep = std::cos(kPi * k.cutoff);
    return k;
}

bool usableRate(double rate) { return std::isfinite(rate) && rate > 0; }

// One formula for every position, so that lengths and reads agree.
double clipPosition(int64_t n, double clipRate, double rate) { return double(n) * clipRate / rate; }

// The windowed sinc at p, normalised by its weights so that DC passes at
// exactly unit gain at every phase.
void interpolate(const StereoClip& clip, const Kernel& k, double p, double* out) {
    int64_t first = int64_t(std::ceil(p - k.halfWidth));
    int64_t last = int64_t(std::floor(p + k.halfWidth));
    double step = kPi * k.cutoff;
    double s = std::sin(step * (p - double(first))), c = std::cos(step * (p - double(first)));
    double sumL = 0, sumR = 0, weights = 0;
    bool mono = clip.left == clip.right;
    for (int64_t i = first; i <= last; ++i) {
        double d = p - double(i);
        double theta = step * d;
        // Near the centre the rotated sine has lost its relative accuracy.
        double sinc = std::fabs(theta) >= 0.1 ? s / theta : theta == 0 ? 1.0 : std::sin(theta) / theta;
        double w = sinc * windowAt(d / k.halfWidth);
        weights += w;
        if (i >= 0 && i < clip.frames) {
            sumL += w * clip.left[i];
            if (!mono) sumR += w * clip.right[i];
        }
        // sin and cos of the next, smaller angle by rotation: no sin() per tap.
        double s2 = s * k.cosStep - c * k.sinStep;
        c = c * k.cosStep + s * k.sinStep;
        s = s2;
    }
    out[0] = sumL / weights;
    out[1] = mono ? out[0] : sumR / weights;
}

// First output frame of a read, or -1 when the start is unusable.
int64_t firstFrame(double startSeconds, double rate) {
    double n = startSeconds * rate;
    if (!(n >= 0) || n > 4e18) return -1;
    return std::llround(n);
}

}  // namespace

int64_t resampledLength(const StereoClip& clip, double rate) {
    if (!usableRate(rate) || clip.frames <= 0) return 0;
    if (rate == clip.rate) return clip.frames;
    double estimate = std::ceil(double(clip.frames) * rate / clip.rate);
    if (!(estimate < 4e18)) return 0;
    int64_t n = int64_t(estimate);
    while (n > 0 && clipPosition(n - 1, clip.rate, rate) >= double(clip.frames)) --n;
    while (clipPosition(n, clip.rate, rate) < double(clip.frames)) ++n;
    return n;
}

int32_t readResampled(const StereoClip& clip, double startSeconds, double rate, double* out, int32_t framesWanted) {
    if (!out || framesWanted <= 0 || !usableRate(rate)) return 0;
    int64_t n0 = firstFrame(startSeconds, rate);
    int64_t total = resampledLength(clip, rate);
    if (n0 < 0 || n0 >= total) return 0;
    int32_t count = total - n0 < framesWanted ? int32_t(total - n0) : framesWanted;
    if (rate == clip.rate) {
        for (int32_t j = 0; j < count; ++j) {
            out[2 * j] = clip.left[n0 + j];
            out[2 * j + 1] = clip.right[n0 + j];
        }
        return count;
    }
    Kernel k = makeKernel(clip.rate, rate);
    for (int32_t j = 0; j < count; ++j) interpolate(clip, k, clipPosition(n0 + j, clip.rate, rate), out + 2 * j);
    return count;
}
