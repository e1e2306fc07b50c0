/*
 * Turns seconds and file names into status texts and a fader position, keeping no state. Positions
 * are first held within the item, then converted through statusWhole, so a NaN position shows as
 * 0.
 */
#include "editor/status_text.h"

#include <cstdio>
#include <cstring>

int32_t statusWhole(double x) {
    if (!(x > -2e9 && x < 2e9)) return 0;  // NaN and huge values would not convert
    return (int32_t)x;
}

static double heldPosition(double position, double length) {
    if (position < 0) return 0;
    if (position > length) return length;
    return position;
}

void formatStatusTime(double position, double length, char* text, size_t size) {
    double p = heldPosition(position, length);
    // 125.9 of 200 seconds gives "2:05 / 3:20".
    std::snprintf(text, size, "%d:%02d / %d:%02d", statusWhole(p / 60), statusWhole(p) % 60, statusWhole(length / 60),
                  statusWhole(length) % 60);
}

int32_t faderPositionFor(double position, double length) {
    if (length == 0) return 0;
    return statusWhole(heldPosition(position, length) * 1000 / length);
}

void streamTitleOf(const char* name, char* title, size_t size) {
    if (size == 0) return;
    size_t n = std::strlen(name);
    // "a.b.mp3" becomes "a.b"; ".mp3" becomes empty.
    if (const char* dot = std::strrchr(name, '.')) n = (size_t)(dot - name);
    if (n >= size) n = size - 1;
    std::memcpy(title, name, n);
    title[n] = 0;
}
