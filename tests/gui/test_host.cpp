#include "tests/gui/test_host.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "abi/host_functions.h"
#include "engine/play_queue.h"

TestHost testHost;

namespace {

class TestSource final : public MediaSource {
public:
    // The payload is zero-filled, so every page of it is touched.
    TestSource(double length) : length(length), payload(testHost.sourcePayloadBytes) {}
    void destroy() override { delete this; }
    int32_t channelCount() override { return testHost.sourceChannels; }
    double nativeRate() override { return testHost.sourceRate; }
    double lengthSeconds() override { return length; }
    void readBlock(SourceBlock* block) override {
        int32_t frames = block->framesWanted;
        std::memset(block->samples, 0, sizeof(double) * 2 * (frames > 0 ? frames : 0));
        block->framesDone = frames;
    }
    double length;
    std::vector<char> payload;
};

MediaSource* createSource(const char* path) {
    double length = testHost.defaultLength;
    for (auto& entry : testHost.lengths)
        if (entry.first == path) length = entry.second;
    return new TestSource(length);
}

const char* filterList() { return "Audio files (*.mp3;*.wav)\0*.mp3;*.wav\0All files (*.*)\0*.*\0"; }
const char* iniFile() { return testHost.iniFile.c_str(); }
HWND mainWindow() { return testHost.mainWindow; }

uint8_t isMediaExtension(const char* extension, bool) {
    std::string e = extension;
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return testHost.mediaExtensions.count(e) ? 1 : 0;
}

void* anyFunction() { return nullptr; }

void* hostFunction(const char* name) {
    if (testHost.missing.count(name)) return nullptr;
    // In the order of kHostFunctionNames; null for the ones the editor never asks for.
    static void* const functions[kHostFunctionCount] = {
        (void*)anyFunction, (void*)anyFunction, nullptr,         nullptr, (void*)createSource, (void*)filterList,
        (void*)iniFile,     (void*)mainWindow,  (void*)isMediaExtension,
    };
    HostFunction f = hostFunctionNamed(name);
    return f == kHostFunctionCount ? nullptr : functions[f];
}

VstIntPtr hostCallbackForTests(AEffect*, int32_t opcode, int32_t index, VstIntPtr, void* ptr, float opt) {
    if (opcode == kHostLookupOpcode && index == kHostLookupIndex && ptr)
        return (VstIntPtr)hostFunction(static_cast<const char*>(ptr));
    if (opcode == 0) testHost.notices.push_back({index, opt});
    if (opcode == 1) return 2400;  // audioMasterVersion
    return 0;
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool loadPluginDll(const std::string& path) {
    std::string windowsPath = path[0] == '/' ? "Z:" + path : path;
    testHost.dllPath = windowsPath;
    testHost.dll = LoadLibraryA(windowsPath.c_str());
    if (!testHost.dll) return false;
    testHost.entry = reinterpret_cast<AEffect* (*)(HostCallback)>(reinterpret_cast<void*>(GetProcAddress(testHost.dll, "main")));
    return testHost.entry != nullptr;
}

AEffect* createPlugin() {
    testHost.notices.clear();
    return testHost.entry(hostCallbackForTests);
}

VstIntPtr dispatch(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

HWND createHostWindow(const char* title) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = hostWindowProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        cls.lpszClassName = "SembroTestHost";
        RegisterClassA(&cls);
        registered = true;
    }
    return CreateWindowExA(0, "SembroTestHost", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800,
                           700, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Stops at the deadline even while messages keep coming: a status tick
// or a repaint slower than the timer's rate under load refills the queue.
// A drain (pumpFor(0)) still gets a second.
static void pumpOnce(DWORD start, int timeoutMs) {
    int budget = timeoutMs < 1000 ? 1000 : timeoutMs;
    MSG msg;
    while ((int)(GetTickCount() - start) <= budget && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        pumpOnce(start, timeoutMs);
        if (done()) return true;
        if ((int)(GetTickCount() - start) > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

void renderBlock(AEffect* effect, int frames) {
    std::vector<float> left(frames), right(frames);
    float* outputs[2] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, frames);
}

void setPlayingLength(PluginInstance* inst, double seconds) {
    if (MediaSource* source = inst->currentSource.load()) static_cast<TestSource*>(source)->length = seconds;
}

bool playUntilCurrent(AEffect* effect) {
    PluginInstance* inst = instanceOf(effect);
    for (int i = 0; i < 20 && !inst->currentSource.load(); ++i) {
        dispatch(effect, effIdle);
        renderBlock(effect);
    }
    return inst->currentSource.load() != nullptr;
}

bool advanceToNextItem(AEffect* effect, HWND dialog) {
    PluginInstance* inst = instanceOf(effect);
    MediaSource* before = inst->currentSource.load();
    if (!before) return false;
    inst->position = before->lengthSeconds() - 2.5;  // near the end: the next one gets prepared
    renderBlock(effect);
    dispatch(effect, effIdle);
    SendMessageA(dialog, WM_COMMAND, 1021, 0);  // Skip current
    for (int i = 0; i < 20; ++i) {
        renderBlock(effect);
        MediaSource* now = inst->currentSource.load();
        if (now && now != before) return true;  // the retired one still waits for idle
        dispatch(effect, effIdle);
    }
    return false;
}

std::string controlText(HWND dialog, int id) {
    char text[1024] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string cellText(HWND view, int row, int column) {
    char text[1024] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(view, LVM_GETITEMTEXTA, row, (LPARAM)&item);
    return text;
}

std::vector<std::string> rowNames(HWND view) {
    std::vector<std::string> names;
    int rows = (int)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
    for (int r = 0; r < rows; ++r) names.push_back(cellText(view, r, 0));
    return names;
}

std::vector<int> selectedRows(HWND view) {
    std::vector<int> rows;
    for (int r = -1; (r = (int)SendMessageA(view, LVM_GETNEXTITEM, r, LVNI_SELECTED)) >= 0;) rows.push_back(r);
    return rows;
}

void selectRows(HWND view, const std::vector<int>& rows) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
    state.state = LVIS_SELECTED;
    for (int r : rows) SendMessageA(view, LVM_SETITEMSTATE, r, (LPARAM)&state);
}

std::vector<std::string> queuePaths(PluginInstance* inst, int q) {
    std::vector<std::string> paths;
    for (int i = 0; i < count(&inst->queues[q]); ++i) paths.push_back(get(&inst->queues[q], i));
    return paths;
}

void addItems(PluginInstance* inst, int q, const std::vector<std::string>& paths) {
    for (const std::string& p : paths) append(&inst->queues[q], newItem(p.c_str()));
}

void writeFile(const std::string& path, const std::string& bytes) {
    for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos; at = path.find_first_of("\\/", at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string makeTempDir(const char* tag) {
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // Wine reuses process ids across runs in one prefix: a folder left by an
    // earlier run would hold its files (a save dialog would then ask before
    // replacing one), so only a folder made here and now is taken.
    static int serial = 0;
    char dir[MAX_PATH];
    do std::snprintf(dir, sizeof dir, "%ssembro-gui-%lu-%s-%d", base, GetCurrentProcessId(), tag, ++serial);
    while (!CreateDirectoryA(dir, nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    return dir;
}

struct AnswerState {
    std::string title;
    std::function<void(HWND)> action;
    DialogAnswer* answer;
    std::thread thread;
    std::atomic<bool> stop{false};
};

static BOOL CALLBACK cancelVisibleDialog(HWND window, LPARAM) {
    char kind[16] = "";
    GetClassNameA(window, kind, sizeof kind);
    if (std::strcmp(kind, "#32770") == 0 && IsWindowVisible(window)) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// An answer that came too early for a slow dialog leaves it open, and its
// modal loop with it: cancel it, and any box it opened over itself, until it
// is gone, so that the caller returns and fails.
static bool closesAfterAnswer(HWND dialog, const std::string& title) {
    for (int i = 0; i < 3000; ++i) {  // 30 s
        if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return true;
        Sleep(10);
    }
    std::fprintf(stderr, "dialog \"%s\" stayed open after its answer; cancelled\n", title.c_str());
    DWORD owner = GetWindowThreadProcessId(dialog, nullptr);
    for (int i = 0; i < 100 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) {  // 10 s
        EnumThreadWindows(owner, cancelVisibleDialog, 0);
        Sleep(100);
    }
    return false;
}

// The caller sits in the dialog's modal loop until it is answered, so the
// search outlasts a slow first file dialog under load; finishAnswer ends it
// early when the modal call returned without it.
DialogAnswer* answerDialog(const std::string& title, std::function<void(HWND)> action) {
    auto* state = new AnswerState{title, std::move(action), new DialogAnswer, {}};
    state->answer->thread = state;
    state->thread = std::thread([state] {
        for (int i = 0; i < 6000 && !state->stop.load(); ++i) {  // 60 s
            HWND dialog = FindWindowA("#32770", state->title.c_str());
            if (dialog && IsWindowVisible(dialog)) {
                Sleep(100);  // let the dialog finish its initialisation
                state->action(dialog);
                state->answer->found = closesAfterAnswer(dialog, state->title);
                return;
            }
            Sleep(10);
        }
        std::fprintf(stderr, "dialog \"%s\" did not appear\n", state->title.c_str());
    });
    return state->answer;
}

bool finishAnswer(DialogAnswer* answer) {
    auto* state = static_cast<AnswerState*>(answer->thread);
    state->stop = true;
    state->thread.join();
    bool found = answer->found;
    delete answer;
    delete state;
    return found;
}

std::vector<std::string> childTexts(HWND window) {
    std::vector<std::string> texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[1024] = "";
        GetWindowTextA(child, text, sizeof text);
        texts.push_back(text);
    }
    return texts;
}

void typeIntoFileDialog(HWND dialog, const std::string& names) {
    // The explorer-style name box is a combo (cmb13) or an edit (edt1).
    HWND box = GetDlgItem(dialog, 0x47c);
    if (!box) box = GetDlgItem(dialog, 0x480);
    // Under load the dialog may still be filling itself in when it shows and
    // clear a name typed too early: type until the name stays, and again
    // while the dialog stays open without it.
    for (int attempt = 0; attempt < 5 && IsWindow(dialog) && IsWindowVisible(dialog); ++attempt) {
        for (int i = 0; i < 40; ++i) {  // 4 s
            SendMessageA(box, WM_SETTEXT, 0, (LPARAM)names.c_str());
            Sleep(100);
            char kept[4096] = "";
            GetWindowTextA(box, kept, sizeof kept);
            if (names == kept) break;
        }
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
        bool lost = false;
        for (int i = 0; i < 300 && !lost && IsWindow(dialog) && IsWindowVisible(dialog); ++i) {  // 3 s
            char kept[4096] = "";
            GetWindowTextA(box, kept, sizeof kept);
            lost = kept[0] == 0;
            Sleep(10);
        }
        if (!lost) return;  // closed, or busy with the name (a box of its own): the caller waits
    }
}
