#include "host/stream/title_watch.h"

#include <commctrl.h>

#include "host/gui/fader.h"
#include "host/gui/stream_window.h"
#include "host/host_services.h"
#include "host/plugin_loader.h"

bool openTitleWatch(TitleWatch* watch, AEffect* effect, std::string* whyNot) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A popup that is never shown: the editor is its child, as in the gui command's window.
    watch->host = CreateWindowExA(0, "STATIC", "Sembrolinator stream", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                  instance, nullptr);
    if (!watch->host) {
        *whyNot = "no window system for the plug-in's editor, which sends the titles (under Wine without an X "
                  "server: a prefix with the null display driver, as scripts/on-air.sh makes)";
        return false;
    }
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    watch->streamWindow = createStreamSourceWindow(instance, false);
    if (!registerFaderClass(instance) || !watch->streamWindow) {
        *whyNot = "cannot make the host's stream-source window";
        closeTitleWatch(watch);
        return false;
    }
    watch->history = GetDlgItem(watch->streamWindow, kStreamHistoryControl);
    setHostMainWindow(watch->host);
    if (dispatch(effect, effEditOpen, 0, 0, watch->host) != 1) {
        *whyNot = "the plug-in's editor did not open, so no titles can arrive";
        closeTitleWatch(watch);
        return false;
    }
    watch->effect = effect;
    return true;
}

void pumpTitleWatch(TitleWatch* watch, std::vector<std::string>* titles) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (!watch->streamWindow) return;
    int count = int(SendMessageA(watch->history, LB_GETCOUNT, 0, 0));  // the same as streamTitleCount, at every idle
    for (; watch->seen < count; ++watch->seen) {
        char text[600];
        streamTitleAt(watch->streamWindow, watch->seen, text, sizeof text);
        titles->push_back(text);
    }
}

void closeTitleWatch(TitleWatch* watch) {
    if (watch->effect) dispatch(watch->effect, effEditClose);
    watch->effect = nullptr;
    if (watch->host) DestroyWindow(watch->host);
    if (watch->streamWindow) DestroyWindow(watch->streamWindow);
    watch->host = watch->streamWindow = watch->history = nullptr;
}
