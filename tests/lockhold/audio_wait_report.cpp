// The real DLL under Wine: while an audio thread renders 64-frame blocks at
// 48 kHz back to back, so that it meets every hold of a lock, the editor
// sorts, shuffles, clears and runs the selection commands on 100,000 items.
// Prints for each command the longest processReplacing call less the median
// call with no command running: how long the audio thread waited for a lock
// the editor held. Each command runs three times and the least of its three
// waits stands, since a lock held by the command comes back every time and
// a thread preempted by the machine does not; the raw worst stands beside
// it, and so does the longest call with no command at all. First with
// sources that free nothing, then with sources that hold 60 s of decoded
// stereo doubles, as a host's do. The wait should stay below a tenth of a
// block (133 us).
// Needs a display: scripts/measure/lockhold-wine.sh runs it on a virtual one.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/play_queue.h"
#include "host/gui/fader.h"
#include "tests/gui/test_host.h"

namespace {

constexpr int kItems = 100000;
constexpr int kFrames = 64;
constexpr double kRate = 48000;

double ticksPerUs() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart / 1e6;
}

int64_t now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// Blocks are timed one by one; the phase says which command was running.
// Phase 0 is the calibration with no command, its times kept for the median.
constexpr int kRepeats = 3;

struct AudioTimes {
    static constexpr int kPhases = 32;
    std::atomic<int> phase{0};
    std::atomic<bool> stop{false};
    std::atomic<int64_t> longest[kPhases] = {};
    std::vector<int64_t> calm = std::vector<int64_t>(1 << 20);
    std::atomic<size_t> calmCount{0};
    std::atomic<int64_t> calmPlaying{0};  // calm blocks with an item playing
    std::atomic<int> switches{0};
};

void renderLoop(AEffect* effect, AudioTimes* times) {
    PluginInstance* inst = instanceOf(effect);
    std::vector<float> left(kFrames), right(kFrames);
    float* outs[2] = {left.data(), right.data()};
    MediaSource* playing = nullptr;
    while (!times->stop.load()) {
        int phase = times->phase.load();
        int64_t t0 = now();
        effect->processReplacing(effect, nullptr, outs, kFrames);
        int64_t took = now() - t0;
        if (took > times->longest[phase].load()) times->longest[phase].store(took);
        if (inst->currentSource.load() != playing) {
            playing = inst->currentSource.load();
            times->switches.store(times->switches.load() + 1);
        }
        size_t n = times->calmCount.load();
        if (phase == 0 && n < times->calm.size()) {
            times->calm[n] = took;
            times->calmCount.store(n + 1);
            if (inst->currentSource.load()) times->calmPlaying.store(times->calmPlaying.load() + 1);
        }
    }
}

// What a host's UI thread does between commands: messages and idle calls.
void idleFor(AEffect* effect, int ms) {
    DWORD start = GetTickCount();
    while ((int)(GetTickCount() - start) < ms) {
        dispatch(effect, effIdle);
        pumpFor(0);
        Sleep(2);
    }
}

void fill(PluginInstance* inst) {
    char path[96];
    for (int i = 0; i < kItems; ++i) {
        std::snprintf(path, sizeof path, "D:\\Radio\\Library\\Genre %02d\\Artist %04d\\Album %03d\\%02d Title %06d.wav",
                      i % 40, (i * 7919) % 5000, i % 300, i % 20, i);
        append(&inst->queues[i % 10 == 9 ? 1 : 0], newItem(path));
    }
}

void selectEveryTenth(HWND view) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
    state.state = LVIS_SELECTED;
    int rows = (int)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
    for (int r = 0; r < rows; r += 10) SendMessageA(view, LVM_SETITEMSTATE, r, (LPARAM)&state);
}

struct Operation {
    const char* name;
    int command;
    bool selects;
};

const Operation kOperations[] = {
    {"sort by file name", 40003, false},
    {"sort by path", 40004, false},
    {"shuffle", 40005, false},
    {"play next (10,000 selected)", 1022, true},
    {"prolong (10,000 selected)", 40006, true},
    {"set type ID (10,000 selected)", 40001, true},
    {"set type normal (10,000 selected)", 40002, true},
    {"remove (10,000 selected)", 1085, true},
    {"clear", 1017, false},
};
static_assert(sizeof kOperations / sizeof kOperations[0] * kRepeats + 2 <= AudioTimes::kPhases, "one phase per round");

void runCommand(HWND dialog, const Operation& op) {
    DialogAnswer* box = nullptr;
    if (op.command == 1017) box = answerDialog("Confirmation", [](HWND w) { PostMessageA(w, WM_COMMAND, IDOK, 0); });
    SendMessageA(dialog, WM_COMMAND, op.command, 0);
    if (box) finishAnswer(box);
}

// The longest wait of the audio thread over all commands, in microseconds.
double report(HWND host, size_t payloadBytes) {
    testHost.sourcePayloadBytes = payloadBytes;
    AEffect* effect = createPlugin();
    if (!effect) return -1;
    PluginInstance* inst = instanceOf(effect);
    dispatch(effect, effOpen);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    effect->setParameter(effect, 0, 1.0f);  // Play
    fill(inst);
    dispatch(effect, effEditOpen, 0, 0, host);
    HWND dialog = static_cast<HWND>(inst->editorWindow.load());
    HWND view = GetDlgItem(dialog, 1028);

    AudioTimes times;
    std::thread audio(renderLoop, effect, &times);
    idleFor(effect, 1500);  // the calibration: items switch, nothing else runs
    times.phase = AudioTimes::kPhases - 1;  // nothing of interest while selecting
    std::vector<int64_t> calm(times.calm.begin(), times.calm.begin() + times.calmCount.load());
    double playing = calm.empty() ? 0 : 100.0 * times.calmPlaying.load() / calm.size();
    std::nth_element(calm.begin(), calm.begin() + calm.size() / 2, calm.end());
    double perUs = ticksPerUs();
    double medianUs = calm.empty() ? 0 : calm[calm.size() / 2] / perUs;

    std::printf("%-36s %12s %12s   sources of %zu bytes\n", "operation", "waited us", "raw worst us", payloadBytes);
    double worst = 0;
    int phase = 1;
    for (const Operation& op : kOperations) {
        double least = 1e30, raw = 0;
        for (int round = 0; round < kRepeats; ++round, ++phase) {
            if (op.command == 1017 && count(&inst->queues[0]) == 0) {  // cleared before: the items again
                fill(inst);
                SendMessageA(dialog, MSG_REFRESH_LIST, 0, 0);
            }
            if (op.selects) selectEveryTenth(view);
            idleFor(effect, 100);
            times.phase = phase;
            runCommand(dialog, op);
            times.phase = AudioTimes::kPhases - 1;
            Sleep(20);  // a block that waited for the command's last hold ends in the meantime
            double waited = std::max(0.0, times.longest[phase].load() / perUs - medianUs);
            least = std::min(least, waited);
            raw = std::max(raw, waited);
        }
        worst = std::max(worst, least);
        std::printf("%-36s %12.1f %12.1f\n", op.name, least, raw);
    }
    std::printf("no command: median block %.2f us over %zu blocks (%.0f %% of them playing), longest %.1f us\n",
                medianUs, calm.size(), playing, times.longest[0].load() / perUs);
    times.stop = true;
    audio.join();
    std::printf("%d item changes while the audio thread ran\n", times.switches.load());
    dispatch(effect, effEditClose);
    dispatch(effect, effClose);
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dll = argc > 2 && !std::strcmp(argv[1], "--dll") ? argv[2] : nullptr;
    if (!dll || !loadPluginDll(dll)) {
        std::fprintf(stderr, "usage: audio_wait_report --dll sembrolinator.dll\n");
        return 2;
    }
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    registerFaderClass(GetModuleHandleA(nullptr));
    testHost.mediaExtensions = {"wav"};
    // Back to back, blocks take well under a microsecond: items this long
    // switch a few times a second.
    testHost.defaultLength = 1000;
    testHost.sourceRate = kRate;
    HWND host = createHostWindow("audio wait report");
    double light = report(host, 0);
    double heavy = report(host, size_t(60) * 48000 * 2 * sizeof(double));
    DestroyWindow(host);
    const double blockUs = kFrames / kRate * 1e6;
    std::printf("longest wait of the audio thread: %.1f us with light sources, %.1f us with sources holding 60 s "
                "of audio; one 64-frame block at 48 kHz: %.1f us, a tenth of it %.1f us\n",
                light, heavy, blockUs, blockUs / 10);
    return light < 0 || heavy < 0 ? 1 : 0;
}
