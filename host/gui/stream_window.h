// The host's stream-source window: plug-ins of this process write the title
// of what plays into its control 1026; every title that arrives is also kept
// in the history list.
#pragma once
#include <windows.h>

#define STREAM_SOURCE_WINDOW_TEXT "ZELMOR Shoutcast Source Status+Config"
constexpr int kStreamTitleControl = 1026;
constexpr int kStreamHistoryControl = 1100;  // list box, one line per arrival

// A top-level window; hidden unless `visible`. Null on failure.
HWND createStreamSourceWindow(HINSTANCE instance, bool visible);

// Titles received so far, and the i-th of them (empty when out of range).
int streamTitleCount(HWND window);
void streamTitleAt(HWND window, int i, char* text, int size);
