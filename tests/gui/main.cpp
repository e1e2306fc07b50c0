// The GUI test program: loads the plug-in DLL named by --dll, registers the
// host's window classes and runs the tests. With --stream-window-child it
// only shows stream-source windows (one, or the count after the two event
// names), as another process would.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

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

// A test that outlives its limit ends the program with its name: a stuck
// modal loop or a wait that missed its event fails at once and says where,
// instead of holding the whole run until ctest's timeout.
constexpr DWORD kTestLimitMs = 120000;

class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    TestWatchdog() {
        std::thread([this] { watch(); }).detach();
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard<std::mutex> hold(lock_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        started_ = GetTickCount();
        running_ = true;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = false;
    }

private:
    void watch() {
        for (;;) {
            Sleep(1000);
            std::lock_guard<std::mutex> hold(lock_);
            if (!running_ || GetTickCount() - started_ < kTestLimitMs) continue;
            std::fflush(stdout);
            std::fprintf(stderr, "\ngui_tests: %s still runs after %lu s; stopping the program\n", name_.c_str(),
                         (unsigned long)(kTestLimitMs / 1000));
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
    std::mutex lock_;
    std::string name_;
    DWORD started_ = 0;
    bool running_ = false;
};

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    return RUN_ALL_TESTS();
}
