/*
 * Turns a snapshot of a render into one line of text, a bar or a plain sentence. Both public
 * functions take the finished share from permille() and append speedText(), which is empty until a
 * speed can be worked out. Nothing is kept between calls.
 */
#include "host/render/render_progress.h"

#include <cmath>
#include <cstdio>

#include "host/render/play_report.h"

namespace {

constexpr int kBarWidth = 20;  // the whole bar line stays within 79 columns
constexpr double kWallBeforeSpeed = 0.25;  // seconds of wall time before the speed means anything

// A total of zero or less counts as finished, which also avoids dividing by zero. The division
// truncates, so 1000 needs every frame done: 1999 of 2000 gives 999.
int permille(const RenderProgress& p) {
    if (p.framesTotal <= 0) return 1000;
    int64_t done = p.framesDone < 0 ? 0 : p.framesDone > p.framesTotal ? p.framesTotal : p.framesDone;
    return int(done * 1000 / p.framesTotal);
}

// ", 120x real time, 1 s left" or "" while the wall time is too short to tell.
std::string speedText(const RenderProgress& p, const char* separator) {
    if (p.wallSeconds < kWallBeforeSpeed || p.framesDone <= 0) return "";
    double audio = p.framesDone / p.sampleRate;
    double speed = audio / p.wallSeconds;
    // Rounded up when printed, so 0 s means nothing remains: 11 s of audio left at 18x is 0.61 s
    // and shows as 1 s.
    double left = (p.framesTotal - p.framesDone) / p.sampleRate / speed;
    char text[96];
    std::snprintf(text, sizeof text, "%s%.*fx real time%s%.0f s left", separator, speed < 10 ? 1 : 0, speed, separator,
                  std::ceil(left < 0 ? 0 : left));
    return text;
}

// mm:ss, minutes not folded into hours.
std::string shortClock(double seconds) {
    long whole = long(seconds < 0 ? 0 : seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progressBarText(const RenderProgress& p) {
    int shown = permille(p);
    // 450 permille fills 450 * 20 / 1000 = 9 cells.
    int filled = shown * kBarWidth / 1000;
    char text[200];
    std::snprintf(text, sizeof text, "[%s%s] %5.1f%%  %s / %s", std::string(size_t(filled), '#').c_str(),
                  std::string(size_t(kBarWidth - filled), '.').c_str(), shown / 10.0,
                  shortClock(p.framesDone / p.sampleRate).c_str(), shortClock(p.framesTotal / p.sampleRate).c_str());
    return text + speedText(p, "  ");
}

std::string progressLineText(const RenderProgress& p) {
    char text[160];
    std::snprintf(text, sizeof text, "render: %d%% (%s of %s)", permille(p) / 10,
                  formatClock(p.framesDone / p.sampleRate).c_str(), formatClock(p.framesTotal / p.sampleRate).c_str());
    return text + speedText(p, ", ");
}
