// The dialog procedure and the routing of every message to its handler.
#include <windows.h>
#include <commctrl.h>

#include "editor/editor_window.h"
#include "editor/list_selection.h"
#include "editor/resource_ids.h"

int refreshGuard = 0;

static PluginInstance* boundInstance(HWND window) {
    return reinterpret_cast<PluginInstance*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

INT_PTR CALLBACK editorDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
    // WM_SETFONT comes before WM_INITDIALOG and finds no instance.
    PluginInstance* inst = boundInstance(window);
    if (!inst) return FALSE;
    return handleEditorMessage(inst, window, message, wParam, lParam);
}

// Refresh all shows the values as they are when it runs, so a burst of
// automation posts needs only one: the rest still queued are dropped.
static void dropQueuedRefreshes(HWND window) {
    MSG queued;
    while (PeekMessageA(&queued, window, MSG_REFRESH_ALL, MSG_REFRESH_ALL, PM_REMOVE)) {
    }
}

static void refreshAll(PluginInstance* inst, HWND window) {
    refreshParamControls(inst, window);
    rebuildPlaylistView(inst, window);
}

static void initialiseEditor(PluginInstance* inst, HWND window) {
    inst->acceptChunks = 0;
    inst->seekHeld = 0;
    inst->editorWindow = window;
    SetWindowLongPtrA(GetDlgItem(window, IDC_FILTER), GWLP_USERDATA, (LONG_PTR)FILTER_EDIT_MARKER);
    SetWindowLongA(GetDlgItem(window, IDC_FADER), 0, 3);
    insertPlaylistColumns(window);
    attachShownRows(window);
    SetTimer(window, TIMER_STATUS, 250, nullptr);
    ShowWindow(window, SW_SHOWNA);
    refreshAll(inst, window);
    showPlayingStatus(inst, window);  // a reopened editor need not wait for the next switch
}

static void handleTimer(PluginInstance* inst, HWND window, UINT_PTR id) {
    if (id == TIMER_FILTER) handleFilterTimer(window);
    else if (id == TIMER_STATUS) refreshStatus(inst, window);
}

INT_PTR handleEditorMessage(PluginInstance* inst, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        initialiseEditor(inst, window);
        return FALSE;  // the host keeps the keyboard focus
    case MSG_REFRESH_ALL:
        dropQueuedRefreshes(window);
        refreshAll(inst, window);
        return FALSE;
    case MSG_REFRESH_LIST:
        rebuildPlaylistView(inst, window);
        return FALSE;
    case WM_TIMER:
        handleTimer(inst, window, wParam);
        return FALSE;
    case WM_NOTIFY:
        return handlePlaylistNotify(inst, window, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
        handleParamCommand(inst, window, LOWORD(wParam), HIWORD(wParam));
        runEditorCommand(inst, window, LOWORD(wParam));
        return FALSE;
    case WM_DROPFILES:
        handleDroppedFiles(inst, window, reinterpret_cast<HDROP>(wParam));
        return FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL:
        handleFaderScroll(inst, window, reinterpret_cast<HWND>(lParam));
        return FALSE;
    case WM_DESTROY:
        inst->editorWindow = nullptr;
        releaseShownRows(window);
        return FALSE;
    default:
        return FALSE;
    }
}
