// Drives a running `standin-host gui` from a second process, as a person
// would: opens the editor's file dialog and its context menu, keeps each
// open for two seconds while the play log (written as each item starts)
// and the editor's status line are watched, then closes the host window
// and times how long the process takes to end.
// usage: gui_driver.exe TITLE PLAY.log (TITLE: the host window's)
// Prints one line per modal loop and the close time; exit 1 when a window
// could not be found or did not answer.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "editor/resource_ids.h"

namespace {

constexpr DWORD kModalMs = 2000, kSampleMs = 50, kFindMs = 20000;

const char* gLog = nullptr;

// The items logged so far, and the start of the last one in audio seconds.
struct Logged {
    int items = 0;
    double lastStart = -1;
};

Logged readLog() {
    Logged got;
    FILE* file = std::fopen(gLog, "rb");
    if (!file) return got;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        int minutes = 0;
        double seconds = 0;
        if (line[0] == '#' || std::sscanf(line, "%d:%lf\t", &minutes, &seconds) != 2) continue;
        ++got.items;
        got.lastStart = minutes * 60 + seconds;
    }
    std::fclose(file);
    return got;
}

struct Search {
    DWORD pid;          // 0: any process
    const char* cls;
    const char* title;  // null: any
    HWND found;
};

BOOL CALLBACK findTopLevel(HWND window, LPARAM context) {
    Search* s = reinterpret_cast<Search*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = "", title[1024] = "";
    GetClassNameA(window, cls, sizeof cls);
    GetWindowTextA(window, title, sizeof title);
    if ((!s->pid || pid == s->pid) && std::strcmp(cls, s->cls) == 0 && (!s->title || std::strcmp(title, s->title) == 0) &&
        IsWindowVisible(window)) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND waitForTopLevel(DWORD pid, const char* cls, const char* title = nullptr) {
    for (DWORD waited = 0; waited < kFindMs; waited += 20) {
        Search s{pid, cls, title, nullptr};
        EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        Sleep(20);
    }
    return nullptr;
}

bool waitForItems(int items) {
    for (DWORD waited = 0; waited < kFindMs; waited += 20) {
        if (readLog().items >= items) return true;
        Sleep(20);
    }
    return false;
}

// One way into a modal loop of the editor and out of it again.
struct ModalLoop {
    const char* name;
    const char* windowClass;  // of the loop's top-level window
    void (*open)(HWND editor);
    void (*close)(HWND loopWindow);
};

void openFileDialog(HWND editor) {
    PostMessageA(editor, WM_COMMAND, MAKEWPARAM(CMD_ADD_MEDIA, BN_CLICKED), (LPARAM)GetDlgItem(editor, CMD_ADD_MEDIA));
}
void cancelDialog(HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void openContextMenu(HWND editor) {
    HWND list = GetDlgItem(editor, IDC_PLAYLIST);
    PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 30));
    PostMessageA(list, WM_RBUTTONUP, 0, MAKELPARAM(20, 30));
}
void escapeMenu(HWND menu) {
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(menu, WM_KEYUP, VK_ESCAPE, 0);
}

const ModalLoop kLoops[] = {
    {"file-dialog", "#32770", openFileDialog, cancelDialog},
    {"context-menu", "#32768", openContextMenu, escapeMenu},
};

// The editor's status line: the name of the item that plays.
std::string playingName(HWND editor) {
    char text[512] = "";
    DWORD_PTR got = 0;
    SendMessageTimeoutA(GetDlgItem(editor, IDC_CURRENT_NAME), WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_NORMAL, 500, &got);
    return text;
}

// Holds the loop open for two seconds and says which items started
// meanwhile and how many names the status line showed.
bool holdOpen(const ModalLoop& loop, DWORD pid, HWND editor) {
    loop.open(editor);
    HWND window = waitForTopLevel(pid, loop.windowClass);
    if (!window) {
        std::printf("modal %s: did not open\n", loop.name);
        return false;
    }
    Logged before = readLog(), now = before;
    double firstStart = -1;
    std::set<std::string> names;
    DWORD began = GetTickCount();
    while (GetTickCount() - began < kModalMs) {
        Sleep(kSampleMs);
        names.insert(playingName(editor));
        now = readLog();
        if (firstStart < 0 && now.items > before.items) firstStart = now.lastStart;
    }
    bool stillOpen = IsWindowVisible(window) != 0;
    double held = (GetTickCount() - began) / 1000.0;
    loop.close(window);
    for (int n = 0; n < 250 && IsWindowVisible(window); ++n) Sleep(20);
    std::printf("modal %s: open %.2f s, %d item(s) started, from %.3f to %.3f s of audio, %d names shown%s\n", loop.name,
                held, now.items - before.items, firstStart, now.lastStart, (int)names.size(),
                stillOpen ? "" : ", closed early");
    std::fflush(stdout);
    return stillOpen && !IsWindowVisible(window);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gui_driver TITLE PLAY.log\n");
        return 2;
    }
    gLog = argv[2];
    HWND host = waitForTopLevel(0, "StandinPluginWindow", argv[1]);
    HWND editor = host ? FindWindowExA(host, nullptr, "#32770", nullptr) : nullptr;
    if (!editor) {
        std::printf("no gui window with an editor\n");
        return 1;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(host, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!waitForItems(3)) {
        std::printf("the play log does not grow\n");
        return 1;
    }
    bool fine = true;
    for (const ModalLoop& loop : kLoops) {
        fine = holdOpen(loop, pid, editor) && fine;
        // Until the UI thread answers again (Wine may hold it a while after
        // a dialog goes), and the plug-in has had idle to prepare items.
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(host, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
        Sleep(500);
    }
    DWORD asked = GetTickCount();
    PostMessageA(host, WM_CLOSE, 0, 0);
    bool ended = process && WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
    if (ended) std::printf("closed in %.2f s\n", (GetTickCount() - asked) / 1000.0);
    else std::printf("did not close within 30 s\n");
    return fine && ended ? 0 : 1;
}
