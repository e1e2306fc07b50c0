// The GUI test program: loads the plug-in DLL named by --dll, registers the
// host's window classes and runs the tests. With --stream-window-child it
// only shows stream-source windows (one, or the count after the two event
// names), as another process would.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "host/gui/fader.h"
#include "host/gui/stream_window.h"
#include "tests/gui/test_host.h"

static int runStreamWindowChild(const char* readyEvent, const char* quitEvent, int windows) {
    HWND window = nullptr;
    for (int i = 0; i < windows; ++i) window = createStreamSourceWindow(GetModuleHandleA(nullptr), false);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyEvent);
    HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, quitEvent);
    if (!window || !ready || !quit) return 1;
    SetEvent(ready);
    while (MsgWaitForMultipleObjects(1, &quit, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    return 0;
}

int main(int argc, char** argv) {
    for (int i = 1; i + 2 < argc; ++i)
        if (!std::strcmp(argv[i], "--stream-window-child"))
            return runStreamWindowChild(argv[i + 1], argv[i + 2], i + 3 < argc ? std::atoi(argv[i + 3]) : 1);
    ::testing::InitGoogleTest(&argc, argv);
    const char* dll = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--dll")) dll = argv[i + 1];
    if (!dll || !loadPluginDll(dll)) {
        std::fprintf(stderr, "cannot load the plug-in; pass --dll PATH\n");
        return 2;
    }
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    registerFaderClass(GetModuleHandleA(nullptr));
    return RUN_ALL_TESTS();
}
