// Editor commands on long lists, timed in the real dialog under Wine: the
// rebuild, a filter change, each selection command on a selection made
// beforehand (untimed: Wine's select-all alone takes seconds at 100,000
// rows), the status tick after the front item went back, and sort,
// at 10,000 and 100,000 items, with the 100k/10k ratio (near 10 is linear).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/play_queue.h"
#include "host/gui/fader.h"
#include "tests/gui/test_host.h"

namespace {

struct Editor {
    AEffect* effect;
    PluginInstance* inst;
    HWND dialog;
    HWND view;
};

// Replaces the contents of both queues with n items in the first. The folders repeat after 500
// items, so each holds 20 tracks at 10,000 items and 200 at 100,000. The view is not told; refill
// does that.
void fill(PluginInstance* inst, int n) {
    clear(&inst->queues[0], true);
    clear(&inst->queues[1], true);
    char path[128];
    // The product wraps at 32 bits, which is well defined for unsigned. Item 0 gets track0000000
    // and item 1 gets track0427799; the remainder stays below 1000003, so seven digits are enough.
    for (int i = 0; i < n; ++i) {
        // Scrambled numbers, so that sorting has work to do.
        unsigned k = (unsigned)i * 2654435761u % 1000003u;
        std::snprintf(path, sizeof path, "C:\\music\\folder%03d\\track%07u.mp3", i % 500, k);
        append(&inst->queues[0], newItem(path));
    }
}

// Row -1 means all rows, so one message does it. The mask limits the change to the selected state
// and leaves focus alone.
void selectAll(HWND view) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
}

// Wall-clock time of one call. The steps use SendMessage, which returns only after the dialog has
// handled the message, so the work itself is measured.
double millis(const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return 1000.0 * (end.QuadPart - start.QuadPart) / frequency.QuadPart;
}

void selectNone(HWND view) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
}

// Clears the selection, then selects rows 0, step, 2 * step and so on. With step 10 that is 1,000
// of 10,000 rows, at one message each.
void selectEvery(HWND view, int step) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
    state.state = LVIS_SELECTED;
    int rows = (int)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
    for (int r = 0; r < rows; r += step) SendMessageA(view, LVM_SETITEMSTATE, r, (LPARAM)&state);
}

// What the release step does to the rotation: the front item goes back.
void rotate(PluginInstance* inst) {
    // The same item is appended after its removal, so the removal must leave it usable. The view
    // is not refreshed, which leaves the difference for the timed tick to find.
    Item front = get(&inst->queues[0], 0);
    removeAt(&inst->queues[0], 0, false);
    append(&inst->queues[0], front);
}

// prepare may be null when the step needs no selection; runAt tests for that, but calls run
// unconditionally.
struct Step {
    const char* name;
    std::function<void(Editor&)> prepare;  // untimed
    std::function<void(Editor&)> run;      // timed
};

void command(Editor& e, int id) { SendMessageA(e.dialog, WM_COMMAND, id, 0); }

const Step kSteps[] = {
    {"rebuild", nullptr, [](Editor& e) { SendMessageA(e.dialog, MSG_REFRESH_LIST, 0, 0); }},
    {"filter change", nullptr,
     [](Editor& e) {
         // The new text is timed along with the rebuild. refill empties the box again before the
         // next round.
         SetDlgItemTextA(e.dialog, 1019, "folder01 track");
         SendMessageA(e.dialog, MSG_REFRESH_LIST, 0, 0);
     }},
    {"all selected: play next", [](Editor& e) { selectAll(e.view); }, [](Editor& e) { command(e, 1022); }},
    {"all selected: prolong", [](Editor& e) { selectAll(e.view); }, [](Editor& e) { command(e, 40006); }},
    {"all selected: set type ID", [](Editor& e) { selectAll(e.view); }, [](Editor& e) { command(e, 40001); }},
    {"all selected: set type normal", [](Editor& e) { selectAll(e.view); }, [](Editor& e) { command(e, 40002); }},
    {"all selected: remove", [](Editor& e) { selectAll(e.view); }, [](Editor& e) { command(e, 1085); }},
    {"status tick, rows unchanged", [](Editor& e) { selectEvery(e.view, 10); },
     [](Editor& e) { SendMessageA(e.dialog, WM_TIMER, 90, 0); }},
    {"rotation + tick, 10% selected",
     [](Editor& e) {
         // Select first, then rotate: the rows still show the old order, so the tick meets a
         // selection whose items have all moved by one place.
         selectEvery(e.view, 10);
         rotate(e.inst);
     },
     [](Editor& e) { SendMessageA(e.dialog, WM_TIMER, 90, 0); }},
    {"rotation + tick, 10% in a block",
     [](Editor& e) {
         selectNone(e.view);
         LVITEMA state = {};
         state.stateMask = state.state = LVIS_SELECTED;
         int rows = (int)SendMessageA(e.view, LVM_GETITEMCOUNT, 0, 0);
         // A tenth of the rows from the middle on: 5000 to 5999 of 10,000.
         for (int r = rows / 2; r < rows / 2 + rows / 10; ++r) SendMessageA(e.view, LVM_SETITEMSTATE, r, (LPARAM)&state);
         rotate(e.inst);
     },
     [](Editor& e) { SendMessageA(e.dialog, WM_TIMER, 90, 0); }},
    {"rotation + tick, all selected",
     [](Editor& e) {
         selectAll(e.view);
         rotate(e.inst);
     },
     [](Editor& e) { SendMessageA(e.dialog, WM_TIMER, 90, 0); }},
    {"sort by filename", nullptr, [](Editor& e) { command(e, 40003); }},
    {"sort by path", nullptr, [](Editor& e) { command(e, 40004); }},
    {"randomize", nullptr, [](Editor& e) { command(e, 40005); }},
};
constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];

// A fresh list with nothing selected: the items of the last fill are gone.
void refill(Editor& e, int n) {
    // The filter is emptied before the second rebuild, or the text left by the filter step would
    // narrow the next list. The selection is cleared once more at the end, so each step starts
    // from the same state.
    selectNone(e.view);
    SendMessageA(e.dialog, MSG_REFRESH_LIST, 0, 0);
    fill(e.inst, n);
    SetDlgItemTextA(e.dialog, 1019, "");
    SendMessageA(e.dialog, MSG_REFRESH_LIST, 0, 0);
    selectNone(e.view);
}

// Stores the best of three rounds for each step in times, which must have room for kStepCount
// values. The list is refilled before each round, because a step such as remove or sort leaves
// nothing comparable for the next one. The minimum is the round least disturbed by other activity.
void runAt(Editor& e, int n, double* times) {
    for (int s = 0; s < kStepCount; ++s) {
        refill(e, n);
        double best = 1e30;
        for (int round = 0; round < 3; ++round) {
            if (round) refill(e, n);
            if (kSteps[s].prepare) kSteps[s].prepare(e);
            double t = millis([&] { kSteps[s].run(e); });
            if (t < best) best = t;
        }
        times[s] = best;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* dll = argc > 2 && !std::strcmp(argv[1], "--dll") ? argv[2] : nullptr;
    if (!dll || !loadPluginDll(dll)) {
        std::fprintf(stderr, "usage: editor_bench --dll sembrolinator.dll\n");
        return 2;
    }
    // The list view and fader classes must be registered before the editor opens, since a dialog
    // cannot create a control of an unknown class.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    registerFaderClass(GetModuleHandleA(nullptr));
    testHost.mediaExtensions = {"mp3"};
    HWND host = createHostWindow("editor bench");
    Editor e;
    e.effect = createPlugin();
    if (!e.effect) return 1;
    e.inst = instanceOf(e.effect);
    dispatch(e.effect, effOpen);
    if (dispatch(e.effect, effEditOpen, 0, 0, host) != 1) return 1;
    e.dialog = static_cast<HWND>(e.inst->editorWindow.load());
    e.view = GetDlgItem(e.dialog, 1028);

    // Both sizes run in the same editor, so the ratio compares list lengths and not two different
    // windows.
    double small[kStepCount], large[kStepCount];
    runAt(e, 10000, small);
    runAt(e, 100000, large);
    std::printf("%-30s %12s %12s %8s\n", "step (best of 3)", "10k ms", "100k ms", "ratio");
    for (int s = 0; s < kStepCount; ++s)
        std::printf("%-30s %12.2f %12.2f %8.1f\n", kSteps[s].name, small[s], large[s],
                    small[s] > 0 ? large[s] / small[s] : 0.0);
    // The editor closes before the plugin, and the host window that was its parent goes last.
    dispatch(e.effect, effEditClose);
    dispatch(e.effect, effClose);
    DestroyWindow(host);
    return 0;
}
