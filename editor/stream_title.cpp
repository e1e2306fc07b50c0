/*
 * Puts the playing file's title into a control of a stream-source window owned by this process.
 * sendStreamTitle records the name before it looks for the window, so a missing window does not
 * cause a new search at each refresh.
 */
#include "editor/stream_title.h"

#include <windows.h>

#include <cstring>

#include "abi/param_table.h"
#include "editor/status_text.h"
#include "engine/host_link.h"

constexpr int kMaxWindowsSearched = 65;

static bool wantsTitle(const PluginInstance* inst, const char* name) {
    return hostApi.mainWindow && name[0] && denormalizeParam(kParamStreamTitles, inst->paramValues[kParamStreamTitles]) > 0.5 &&
           std::strcmp(name, inst->lastStreamTitle) != 0;
}

// The first stream-source window of this process; null when none is found.
static HWND streamWindowOfThisProcess() {
    HWND window = nullptr;
    for (int i = 0; i < kMaxWindowsSearched; ++i) {
        // Passing the previous match continues the search behind it, which steps over windows of
        // other processes with the same text.
        window = FindWindowExA(nullptr, window, nullptr, STREAM_WINDOW_TEXT);
        if (!window) return nullptr;
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

void sendStreamTitle(PluginInstance* inst, const char* name) {
    if (!wantsTitle(inst, name)) return;
    lstrcpynA(inst->lastStreamTitle, name, sizeof inst->lastStreamTitle);
    char title[512];
    streamTitleOf(name, title, sizeof title);
    if (HWND window = streamWindowOfThisProcess()) SetDlgItemTextA(window, STREAM_TITLE_CONTROL, title);
}
