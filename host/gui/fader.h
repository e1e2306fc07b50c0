// The host's fader control "ZELMORhfader": a horizontal slider on the scale
// 0..1000 that answers TBM_GETPOS/TBM_SETPOS, reports its moves to its parent
// as WM_HSCROLL and holds the mouse capture while dragged.
#pragma once
#include <windows.h>

#define FADER_WINDOW_CLASS "ZELMORhfader"
constexpr int kFaderMax = 1000;

// True when the class is registered (now or before).
bool registerFaderClass(HINSTANCE instance);
