// The editor under fire: opened before any sample rate and while the audio
// runs, parameters changed under it a thousand times, and every command of
// its command table on random selections while rendering. The file dialogs
// (add media, add playlist, export) need a person and are left out.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/plugin/host_services.h"
#include "host/render/player.h"
#include "host/torture/torture.h"
#ifdef STANDIN_HAS_GUI
#include "host/gui/fader.h"
#endif

namespace {

// These ids must match the editor's dialog: GetDlgItem finds nothing for an id the dialog lacks,
// and rowCount would then read 0 rows whatever the list holds.
constexpr int kPlaylistView = 1028, kPlayCheckbox = 1026, kClearButton = 1017;
// The buttons 1019..1021 and the context menu; Clear is run apart, with its box answered.
const int kCommands[] = {1019, 1020, 1021, 1022, 1085, 40001, 40002, 40003, 40004, 40005, 40006};
// Only the 10 ms sleeps count towards this, so it means 1500 looks at the open windows and takes
// somewhat longer than 15 s in real time.
constexpr int kBoxWaitMs = 15000;

// Accepts each block and only keeps count, so bad output never stops the rendering and shows up as
// one failed check at the end. The counters are plain integers: read them only after the audio
// thread has stopped.
class CleanSink final : public BlockSink {
public:
    bool writeBlock(const float* left, const float* right, int32_t frames) override {
        for (int32_t i = 0; i < frames; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i]) || std::fpclassify(left[i]) == FP_SUBNORMAL ||
                std::fpclassify(right[i]) == FP_SUBNORMAL)
                ++badFrames;
        // The parameter hides the member of the same name, hence this->.
        this->frames += frames;
        return true;
    }
    int64_t frames = 0;
    int64_t badFrames = 0;
};

HWND createHostFrame() {
    static const char kClass[] = "StandinTortureHost";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClass;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    RegisterClassA(&wc);  // fails harmlessly when already registered
    HWND window = CreateWindowExA(0, kClass, "standin-host torture", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900,
                                  700, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// Must run on the thread that made the windows, since PeekMessage sees only its own thread's
// queue. The body runs at least once, even for 0 ms.
void pump(Player* player, int ms) {
    // The end may wrap past zero, so the loop tests the signed difference: from 0xFFFFFFF0, 32 ms
    // ends at 0x10, the first difference is -32 and the loop goes on until it reaches 0. A plain
    // comparison would stop at once.
    DWORD end = GetTickCount() + DWORD(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (player) player->serviceIdle(1);
        else Sleep(1);
    } while (int32_t(GetTickCount() - end) < 0);
}

struct BoxSearch {
    const char* title;
    HWND found;
};

// Title and class alone could match another program's dialog, so the process id must match too.
// EnumWindows visits top-level windows, which keeps the editor's own dialog, a child of the host
// frame with the same class, out of the search.
BOOL CALLBACK findOwnBox(HWND window, LPARAM context) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[32] = "", title[128] = "";
    GetClassNameA(window, cls, sizeof cls);
    GetWindowTextA(window, title, sizeof title);
    if (pid == GetCurrentProcessId() && std::strcmp(cls, "#32770") == 0 && std::strcmp(title, search->title) == 0 &&
        IsWindowVisible(window)) {
        search->found = window;
        // Stopping early makes EnumWindows itself return FALSE, so answerBox goes by `found` and
        // not by that result.
        return FALSE;
    }
    return TRUE;
}

// Presses `button` in this process's message box titled `title` from a
// second thread, while the UI thread sits in the box's modal loop.
struct BoxAnswer {
    const char* title;
    WPARAM button;
    // Stays false when the wait runs out, which is how clearAnswered tells that no box came up.
    std::atomic<bool> answered{false};
};

void answerBox(BoxAnswer* answer) {
    for (int waited = 0; waited < kBoxWaitMs; waited += 10) {
        BoxSearch search{answer->title, nullptr};
        EnumWindows(findOwnBox, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            Sleep(50);
            // Posted, not sent: the box's modal loop on the UI thread picks it up, and this thread
            // need not wait for the handler.
            PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(answer->button, BN_CLICKED), 0);
            answer->answered.store(true);
            return;
        }
        Sleep(10);
    }
}

int rowCount(HWND dialog) { return (int)SendDlgItemMessageA(dialog, kPlaylistView, LVM_GETITEMCOUNT, 0, 0); }

// Takes up to six picks, fewer in a shorter list, and the same row may be picked twice: picks 1,
// 1, 2 select two rows. No pick at all is possible too, so commands also run on an empty
// selection.
void selectRandomRows(TortureRun* run, HWND dialog) {
    HWND view = GetDlgItem(dialog, kPlaylistView);
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    // Index -1 addresses all rows; with the state still zero this clears the old selection.
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
    int rows = rowCount(dialog);
    if (rows <= 0) return;
    state.state = LVIS_SELECTED;
    for (int n = randomInt(run, 0, std::min(rows, 6)); n > 0; --n)
        SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)randomInt(run, 0, rows - 1), (LPARAM)&state);
}

// Returns only when the dialog has handled the command. An id without a control gives a null
// lParam, and BN_CLICKED is 0, so the message then looks just like one from a menu.
void sendCommand(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// Clear with its box answered; true when the box came up and was answered.
bool clearAnswered(HWND dialog, WPARAM button) {
    BoxAnswer answer{"Confirmation", button};
    // The thread has to run before the command is sent, because sendCommand does not return while
    // the box is open. Without a box, the join lasts the full kBoxWaitMs.
    std::thread answering(answerBox, &answer);
    sendCommand(dialog, kClearButton);
    answering.join();
    return answer.answered.load();
}

bool openEditor(TortureRun* run, AEffect* effect, HWND host, HWND* dialog, const char* when) {
    *dialog = nullptr;
    // Callers use the dialog only after a true result; it stays null when the open is refused.
    if (!check(run, dispatch(effect, effEditOpen, 0, 0, host) == 1, "the editor did not open %s", when)) return false;
    *dialog = FindWindowExA(host, nullptr, "#32770", nullptr);
    return check(run, *dialog != nullptr, "no editor dialog inside the host window %s", when);
}

void parameterRounds(TortureRun* run, AEffect* effect, Player* player, HWND dialog, int rounds) {
    // Every parameter each round; the editor rereads them once per burst.
    for (int round = 0; round < rounds; ++round) {
        for (int32_t index = 0; index < effect->numParams; ++index) effect->setParameter(effect, index, float(randomUnit(run)));
        pump(player, 10);
    }
    // The rounds leave a random value in parameter 0, the one behind the Play box. It goes back to
    // 1, and the editor gets 200 ms to show it, before the box is checked.
    effect->setParameter(effect, 0, 1.0f);
    pump(player, 200);
    check(run, IsWindow(dialog) != 0, "the editor closed during the parameter rounds");
    check(run, IsDlgButtonChecked(dialog, kPlayCheckbox) == BST_CHECKED, "the Play box does not show Play on");
}

// Returns the number of commands sent, both Clears included: six repeats of 11 commands make 66,
// plus the cancelled and the confirmed Clear gives 68.
int commandRounds(TortureRun* run, Player* player, HWND dialog, int repeats) {
    std::vector<int> order;
    for (int r = 0; r < repeats; ++r) order.insert(order.end(), std::begin(kCommands), std::end(kCommands));
    std::shuffle(order.begin(), order.end(), run->rng);
    int sent = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        // The cancelled Clear comes halfway, after a random mix of commands has already worked on
        // the list.
        if (i == order.size() / 2) {
            int rows = rowCount(dialog);
            check(run, clearAnswered(dialog, IDCANCEL), "Clear asked nothing (Cancel)");
            pump(player, 20);
            check(run, rowCount(dialog) == rows, "Clear cancelled still changed %d rows to %d", rows, rowCount(dialog));
            ++sent;
        }
        selectRandomRows(run, dialog);
        sendCommand(dialog, order[i]);
        pump(player, randomInt(run, 1, 30));
        check(run, IsWindow(dialog) != 0, "the editor closed after command %d", order[i]);
        ++sent;
    }
    // The confirmed Clear comes last because it empties the list the other commands work on.
    check(run, clearAnswered(dialog, IDOK), "Clear asked nothing (OK)");
    pump(player, 50);
    check(run, rowCount(dialog) == 0, "%d rows left after Clear", rowCount(dialog));
    return sent + 1;
}

}  // namespace

// False means only that no host window could be made; failed checks are recorded in `run` and
// still give true.
bool tortureEditor(TortureRun* run) {
#ifdef STANDIN_HAS_GUI
    registerFaderClass(GetModuleHandleA(nullptr));
#endif
    // Creating a dialog fails when one of its controls has an unregistered class, so the classes
    // are registered before the first effEditOpen.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    HWND host = createHostFrame();
    if (!host) return false;
    setHostMainWindow(host);

    AEffect* effect = openInstance(run);
    if (!effect) return true;
    std::vector<std::string> normal;
    for (int copies = 0; copies < 3; ++copies) normal.insert(normal.end(), run->normal.begin(), run->normal.end());
    std::shuffle(normal.begin(), normal.end(), run->rng);
    loadQueues(run, effect, normal, run->ids);

    HWND dialog;
    if (openEditor(run, effect, host, &dialog, "before any sample rate")) pump(nullptr, 200);
    dispatch(effect, effEditClose);

    CleanSink sink;
    PlayerSettings settings;
    settings.blockFrames = randomInt(run, 32, 1024);
    Player player(effect, &sink, settings);
    player.start();
    player.startAudioThread();
    pump(&player, 100);
    // Each parameter round pumps for 10 ms, so 1000 rounds take at least 10 s and the quick run's
    // 100 at least 1 s.
    const int rounds = run->quick ? 100 : 1000, repeats = run->quick ? 2 : 6;
    int commands = 0;
    if (openEditor(run, effect, host, &dialog, "while processing")) {
        parameterRounds(run, effect, &player, dialog, rounds);
        commands = commandRounds(run, &player, dialog, repeats);
    }
    // The audio thread stops first: after that nothing renders while the editor and the instance
    // close, and the sink's counters can be read.
    player.stopAudioThread();
    player.finish();
    dispatch(effect, effEditClose);
    pump(nullptr, 20);
    check(run, sink.badFrames == 0, "%lld output frames not finite or subnormal", (long long)sink.badFrames);
    check(run, sink.frames > 0, "nothing rendered with the editor open");
    closeInstance(run, effect);
    // Taken back before the window goes, so that the host services do not keep the handle of a
    // destroyed window.
    setHostMainWindow(nullptr);
    DestroyWindow(host);
    std::printf("torture: editor: opened before a sample rate and while processing, %d parameter rounds, %d commands, "
                "%lld frames rendered\n",
                rounds, commands, (long long)sink.frames);
    return true;
}
