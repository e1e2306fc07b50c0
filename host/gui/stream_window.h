// The host's stream-source window: plug-ins of this process write the title
// of what plays into its control 1026; every title that arrives is also kept
// in the history list.
#pragma once
#include <windows.h>

#include <string>

#define STREAM_SOURCE_WINDOW_TEXT "ZELMOR Shoutcast Source Status+Config"
constexpr int kStreamTitleControl = 1026;
constexpr int kStreamHistoryControl = 1100;  // list box, one line per arrival

// A top-level window; hidden unless `visible`. Null on failure.
HWND createStreamSourceWindow(HINSTANCE instance, bool visible);

// Titles received so far, and the i-th of them (empty when out of range).
int streamTitleCount(HWND window);
void streamTitleAt(HWND window, int i, char* text, int size);

// What the window shows and keeps in place of the title it is given: the
// host's function answers true with the UTF-8 text to use instead, false to
// keep the plug-in's. Called on the window's thread as each title arrives.
using StreamTitleMap = bool (*)(void* context, const char* ansiTitle, std::string* utf8Title);
void setStreamTitleMap(StreamTitleMap map, void* context);
