// The texts and the fader position of the status line, from plain values.
#pragma once
#include <cstddef>
#include <cstdint>

// Towards zero; 0 for NaN and for values an int32 cannot hold.
int32_t statusWhole(double x);

// "m:ss / m:ss" with the position held within 0..length; minutes are not
// folded into hours.
void formatStatusTime(double position, double length, char* text, size_t size);

// Thousandths of the length at the (held) position; 0 for a zero length.
int32_t faderPositionFor(double position, double length);

// The stream title of a file name: cut before its last ".", if any.
void streamTitleOf(const char* name, char* title, size_t size);
