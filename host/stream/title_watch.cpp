#include "host/stream/title_watch.h"

#include <commctrl.h>

#include <cstdio>

#include "host/gui/fader.h"
#include "host/gui/stream_window.h"
#include "host/plugin/host_services.h"
#include "host/plugin/plugin_loader.h"
#include "host/cli/stop_request.h"

namespace {

bool underWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

bool inVisibleWindowStation() {
    USEROBJECTFLAGS flags = {};
    return GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, nullptr) &&
           (flags.dwFlags & WSF_VISIBLE);
}

// Runs this command line again as a process that starts in the window
// station, with the same console and handles, and returns its exit code.
// The job ends the child with this process, so a stop by this process id
// stops the stream.
bool runAgainIn(const char* station, int* exitCode) {
    HWINSTA made = CreateWindowStationA(station, 0, WINSTA_ALL_ACCESS, nullptr);
    if (!made) return false;
    HWINSTA before = GetProcessWindowStation();
    HDESK desktop = nullptr;
    if (SetProcessWindowStation(made)) {
        desktop = CreateDesktopA("Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        SetProcessWindowStation(before);
    }
    std::string where = std::string(station) + "\\Default";
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.lpDesktop = where.data();
    PROCESS_INFORMATION child = {};
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    std::string commandLine = GetCommandLineA();
    bool started = desktop && CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                             nullptr, nullptr, &start, &child);
    if (started) {
        if (job) AssignProcessToJobObject(job, child.hProcess);
        catchStopKeys();  // Ctrl-C reaches the child too, which stops and saves: wait for it
        ResumeThread(child.hThread);
        WaitForSingleObject(child.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(child.hProcess, &code);
        *exitCode = int(code);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    if (job) CloseHandle(job);
    if (desktop) CloseDesktop(desktop);
    CloseWindowStation(made);
    return started;
}

}  // namespace

// Under Wine the prefix's shared desktop has a driver only when it started
// on an X display, and only processes on that display can use it. A window
// station that is not shown runs its desktop with Wine's null display
// driver: the windows exist and their messages run, as a service's do, with
// or without a display and whatever the shared desktop is on. A process
// settles on its driver when it starts (the common controls load with it),
// so the stream runs again as a process that starts there.
bool runStreamInHiddenWindowStation(int* exitCode) {
    if (!underWine() || !inVisibleWindowStation()) return false;
    char station[48];
    snprintf(station, sizeof station, "standin-stream-%lu", GetCurrentProcessId());
    return runAgainIn(station, exitCode);
}

bool openTitleWatch(TitleWatch* watch, AEffect* effect, std::string* whyNot) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A popup that is never shown: the editor is its child, as in the gui command's window.
    watch->host = CreateWindowExA(0, "STATIC", "Sembrolinator stream", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                  instance, nullptr);
    if (!watch->host) {
        *whyNot = "no window system for the plug-in's editor, which sends the titles";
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
