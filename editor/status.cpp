// The status refresh of every TIMER_STATUS tick: time, fader, media, name,
// and the stream title.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "editor/editor_window.h"
#include "editor/list_selection.h"
#include "editor/path_text.h"
#include "editor/resource_ids.h"
#include "editor/status_text.h"
#include "editor/stream_title.h"

static void showTimeAndFader(PluginInstance* inst, HWND window, HWND fader, bool dragging) {
    MediaSource* source = inst->currentSource.load();
    if (!source) {
        SetDlgItemTextA(window, IDC_TIME, "");
        return;
    }
    double length = source->lengthSeconds();
    double position = inst->position.load();
    char text[64];
    formatStatusTime(position, length, text, sizeof text);
    if (!dragging) SendMessageA(fader, TBM_SETPOS, TRUE, faderPositionFor(position, length));
    SetDlgItemTextA(window, IDC_TIME, text);
}

static void mediaText(PluginInstance* inst, char* text, size_t size) {
    MediaSource* source = inst->currentSource.load();
    if (!source) std::snprintf(text, size, "<no media>");
    else std::snprintf(text, size, "%dch %dhz", (int)source->channelCount(), (int)statusWhole(source->nativeRate()));
}

// The file name of the playing item's entry, empty when it is not where it was.
static void playingName(PluginInstance* inst, char* name, size_t size) {
    name[0] = 0;
    int32_t q = inst->currentQueue.load();
    if (q != 0 && q != 1) return;
    if (Item path = get(&inst->queues[q], inUseCount(inst, q) - 1)) lstrcpynA(name, fileNameOf(path), (int)size);
}

static void showMediaAndName(PluginInstance* inst, HWND window, char* name, size_t size) {
    char media[64];
    mediaText(inst, media, sizeof media);
    playingName(inst, name, size);
    SetDlgItemTextA(window, IDC_MEDIA_INFO, media);
    SetDlgItemTextA(window, IDC_CURRENT_NAME, name);
}

void showPlayingStatus(PluginInstance* inst, HWND window) {
    if (!inst->currentSource.load()) return;  // "<no media>" waits for a request, as always
    HWND fader = GetDlgItem(window, IDC_FADER);
    showTimeAndFader(inst, window, fader, fader && GetCapture() == fader);
    char name[512];
    showMediaAndName(inst, window, name, sizeof name);
}

void refreshStatus(PluginInstance* inst, HWND window) {
    HWND fader = GetDlgItem(window, IDC_FADER);
    bool dragging = fader && GetCapture() == fader;
    inst->seekHeld = dragging ? 1 : 0;
    showTimeAndFader(inst, window, fader, dragging);

    int32_t request = inst->uiRefresh.exchange(kRefreshNone);
    // The scheduler moves items without telling the editor; rebuilding
    // once they moved keeps the rows and the selection on the same items.
    if (request == kRefreshSwitch || shownRowsChanged(inst, shownRowsOf(window)))
        SendMessageA(window, MSG_REFRESH_LIST, 0, 0);
    if (request == kRefreshNone) return;
    char name[512];
    showMediaAndName(inst, window, name, sizeof name);
    sendStreamTitle(inst, name);
}
