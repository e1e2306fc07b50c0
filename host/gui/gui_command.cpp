#include "host/gui/gui_command.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/cli/command_help.h"
#include "host/cli/command_line.h"
#include "host/cli/commands.h"
#include "host/cli/file_messages.h"
#include "host/gui/audio_out.h"
#include "host/gui/fader.h"
#include "host/gui/stream_window.h"
#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "host/project/item_titles.h"
#include "host/render/media_notes.h"
#include "host/render/output_clash.h"
#include "host/render/play_report.h"
#include "host/render/play_summary.h"
#include "host/render/player.h"
#include "host/render/silence_count.h"
#include "host/cli/text_out.h"
#include "host/control/control_desk.h"

namespace {

constexpr UINT_PTR kCloseTimer = 1, kIdleTimer = 2;
// A workstation's idle timer: menus and dialogs of the editor run modal
// loops of their own, and they dispatch timer messages, so idle goes on.
constexpr UINT kIdleEveryMs = 10;

// What the host window's timer drives, kept in its user data.
struct WindowPlay {
    Player* player = nullptr;
    TextFileOut* log = nullptr;  // the play log, a line as each item is named
    SilenceCounter* counter = nullptr;
    DeadAirWatch* deadAir = nullptr;
    ControlDesk* desk = nullptr;
    double rate = 0;
    TitleSource titles = TitleSource::plugin;
    size_t logged = 0;
    bool inIdle = false;      // a box the plug-in opens from idle dispatches the timer too
    bool audioEnded = false;  // the sink refused a block
};

// The play log follows the items as render's does, so a killed gui keeps it.
void logItems(WindowPlay* play, size_t upTo) {
    if (play->logged >= upTo) return;
    std::vector<PlayedItem> items = play->player->playedItems();
    for (; play->logged < upTo && play->logged < items.size(); ++play->logged)
        if (play->log->isOpen()) play->log->append(playLogLineFor(items[play->logged], play->rate, play->titles) + "\n");
}

// The stream-source window shows the tags' title of the item whose file
// gives the plug-in's title.
bool titleFromItemTags(void* context, const char* ansiTitle, std::string* utf8Title) {
    const Player* player = static_cast<const Player*>(context);
    std::vector<PlayedItem> items = player->playedItems();
    int index = itemOfTitle(items, ansiTitle);
    if (index < 0) return false;
    *utf8Title = titleOfFile(items[size_t(index)].path, ansiTitle, TitleSource::tags);
    return true;
}

void idleFromTimer(HWND window) {
    WindowPlay* play = reinterpret_cast<WindowPlay*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!play || play->inIdle) return;
    play->inIdle = true;
    bool running = play->player->serviceIdle(0);
    logItems(play, play->player->itemsNamed());
    reportShortMedia(play->log);
    reportDeadAir(play->deadAir, *play->counter, *play->player);
    // Not while a box of the plug-in is up: its editor takes no clicks then.
    if (play->desk->running() && IsWindowEnabled(window)) play->desk->service(*play->player, ViewStream{});
    play->inIdle = false;
    if (running) return;
    play->audioEnded = true;
    KillTimer(window, kIdleTimer);
    PostMessageA(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kCloseTimer) PostMessageA(window, WM_CLOSE, 0, 0);
    if (message == WM_TIMER && wParam == kIdleTimer) {
        idleFromTimer(window);
        return 0;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);  // the command ends the player before the window goes
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHostWindow(const std::string& title) {
    WNDCLASSA cls = {};
    cls.lpfnWndProc = hostWindowProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    cls.lpszClassName = "StandinPluginWindow";
    RegisterClassA(&cls);
    return CreateWindowExA(0, cls.lpszClassName, title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, cls.hInstance, nullptr);
}

// The frame around the editor's dialog, sized to it.
void fitToEditor(HWND window) {
    HWND editor = GetWindow(window, GW_CHILD);
    RECT size = {0, 0, 400, 300};
    if (editor) {
        GetWindowRect(editor, &size);
        OffsetRect(&size, -size.left, -size.top);
    }
    AdjustWindowRectEx(&size, (DWORD)GetWindowLongA(window, GWL_STYLE), FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, size.right - size.left, size.bottom - size.top, SWP_NOMOVE | SWP_NOZORDER);
}

// Under Wine the sound layer of the system below prints its own complaints
// on the terminal when it finds no device, whatever this program does with
// its standard error. Linux lists its sound cards in /proc/asound/cards, seen
// through Wine's Z: drive; with none there and no sound server named, the
// device is not tried. On Windows itself the device is simply opened.
bool noSoundCardBelowWine() {
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) return false;
    if (GetFileAttributesA("Z:\\proc\\version") == INVALID_FILE_ATTRIBUTES) return false;
    char runtime[MAX_PATH] = "";
    if (GetEnvironmentVariableA("PULSE_SERVER", runtime, sizeof runtime)) return false;
    DWORD n = GetEnvironmentVariableA("XDG_RUNTIME_DIR", runtime, sizeof runtime);
    if (n > 0 && n < sizeof runtime &&
        GetFileAttributesA(("Z:" + std::string(runtime) + "\\pulse\\native").c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    FILE* cards = std::fopen("Z:\\proc\\asound\\cards", "rb");
    if (!cards) return true;
    char text[256] = "";
    size_t got = std::fread(text, 1, sizeof text - 1, cards);
    std::fclose(cards);
    text[got] = 0;
    return got == 0 || std::strstr(text, "no soundcards") != nullptr;
}

bool openSoundDevice(WaveOutSink* device, double rate) { return !noSoundCardBelowWine() && device->open(rate); }

// Messages until the window is closed; idle comes from the window's timer.
// True when the audio ended first because the sink refused a block.
bool runWindow(HWND window, Player* player, SilenceCounter* counter, TextFileOut* log, double rate,
               TitleSource titles, ControlDesk* desk) {
    DeadAirWatch deadAir(rate);
    WindowPlay play;
    play.player = player;
    play.log = log;
    play.counter = counter;
    play.deadAir = &deadAir;
    play.rate = rate;
    play.titles = titles;
    play.desk = desk;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&play));
    SetTimer(window, kIdleTimer, kIdleEveryMs, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(window, kIdleTimer);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    desk->stop();
    player->stopAudioThread();
    player->finish();  // names the last items
    logItems(&play, player->playedItems().size());
    counter->endRun();
    reportDeadAir(&deadAir, *counter, *player);
    reportShortMedia(log);
    return play.audioEnded;
}

// As render ends: the summary, and exit code 4 for a play of nothing but
// silence unless `code` already tells of a failure.
int reportPlay(AEffect* effect, const Player& player, SilenceCounter* counter, double rate, int code) {
    counter->endRun();
    std::vector<PlayedItem> items = player.playedItems();
    printPlaySummary(items, *counter, rate);
    std::string silence =
        wholeSilenceReason(effect, player.framesDone(), *counter, player.queueIndex().itemCount(), items.size());
    if (code == 0 && !silence.empty()) code = complain(kExitSilence, silence);
    return code;
}

// No output may be another output, the project's media files, or the
// project other than as the file saved back.
std::string findOutputClash(const std::string& projectPath, const std::string& wavPath, const std::string& logPath,
                            const OpenedProject& opened) {
    std::vector<RoleFile> outputs = {{projectPath, "the project"}, {wavPath, "the WAV file"}};
    if (!logPath.empty()) outputs.push_back({logPath, "the play log"});
    std::string clash = outputClash(outputs, {});
    if (clash.empty()) clash = mediaClashInChunk(outputs, opened.file.chunk.data(), opened.file.chunk.size());
    return clash;
}

}  // namespace

int runSoundCheckCommand() {
    WaveOutSink device;
    bool opens = openSoundDevice(&device, 44100.0);
    std::printf(opens ? "a sound device opens\n" : "no sound device opens\n");
    return opens ? 0 : 1;
}

int runGuiCommand(int argc, char** argv) {
    Arguments args(argc, argv, 1);
    std::string dll = defaultPluginPath(), outPath, logPath, secondsText, seedText, titlesText = "plugin";
    args.take("plugin", &dll);
    args.take("out", &outPath);
    args.take("log", &logPath);
    bool timed = args.take("seconds", &secondsText);
    bool seeded = args.take("seed", &seedText);
    args.take("titles", &titlesText);
    ControlOptions control;
    int controlBad = takeControlOptions(args, "gui", &control);
    if (controlBad >= 0) return controlBad;
    double seconds = 0, seed = 0;
    int bad = checkWordsLeft(args, "gui", 1, "one project file");
    if (bad >= 0) return bad;
    TitleSource titles;
    if (!parseTitleSource(titlesText, &titles)) return usageError("gui", "--titles wants plugin or tags");
    if (timed && (!parseNumber(secondsText, &seconds) || !(seconds > 0) || seconds > 24 * 3600))
        return usageError("gui", "--seconds wants the time to keep the window open, above 0 and at most a day");
    if (seeded && !parseWholeNumber(seedText, 0, 4294967295.0, &seed))
        return usageError("gui", "--seed wants a whole number from 0 to 4294967295");
    if (seeded) fixPluginTickCount(uint32_t(seed));
    const std::string projectPath = args.rest()[0];
    if (outPath.empty()) outPath = projectPath + ".wav";

    HWND window = createHostWindow("Sembrolinator - " + projectPath);
    if (!window)
        return complain(kExitFailed, "no display: gui needs a window system (under Wine, an X server and DISPLAY set)");

    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    if (!registerFaderClass(GetModuleHandleA(nullptr))) return complain(1, "cannot register the fader class");
    createStreamSourceWindow(GetModuleHandleA(nullptr), true);

    OpenedProject opened;
    std::string whyNot;
    if (!openProjectToPlay(projectPath.c_str(), false, &opened, &whyNot)) return complain(1, whyNot);
    if (!checkOutputPath(projectPath, &whyNot))
        return complain(1, whyNot + " (the project is saved when the window closes)");
    if (!logPath.empty() && !checkOutputPath(logPath, &whyNot)) return complain(1, whyNot);
    std::string clash = findOutputClash(projectPath, outPath, logPath, opened);
    if (!clash.empty()) return complain(kExitUsage, "gui: " + clash + "; nothing was written");
    HostedPlugin plugin;
    if (!plugin.open(dll, &whyNot) || !plugin.restore(opened.file, &whyNot)) return complain(1, whyNot);

    ControlDesk desk;
    if (control.wanted && !desk.start(control, plugin.effect(), PlayerSettings().sampleRate, &whyNot))
        return complain(1, whyNot);
    setHostMainWindow(window);
    if (plugin.effect()->dispatcher(plugin.effect(), effEditOpen, 0, 0, window, 0.0f) != 1)
        return complain(1, "the plug-in's editor did not open");
    desk.setEditor(GetWindow(window, GW_CHILD));
    if (desk.running()) {
        printText(stdout, "operator's page: " + desk.url() + "\n");
        std::fflush(stdout);
    }
    fitToEditor(window);
    ShowWindow(window, SW_SHOWNORMAL);
    if (timed) SetTimer(window, kCloseTimer, (UINT)(seconds * 1000), nullptr);

    PlayerSettings settings;
    settings.audioWaitsForIdle = false;
    WaveOutSink device;
    WavFileSink file;
    PacedWavSink paced(&file, settings.sampleRate);
    BlockSink* sink = &device;
    if (!openSoundDevice(&device, settings.sampleRate)) {
        if (!checkOutputPath(outPath, &whyNot) || !file.open(outPath.c_str(), settings.sampleRate, &whyNot))
            return complain(1, whyNot);
        printText(stdout, "no sound device: writing the audio to " + shownPath(outPath) + " at the pace of real time\n");
        sink = &paced;
    }
    TextFileOut log;
    if (!logPath.empty() && (!log.open(logPath, &whyNot) || !log.append(playLogHeaderFor(titles)))) {
        log.close(&whyNot);
        return complain(1, whyNot);
    }
    SilenceCounter counter(sink, settings.sampleRate);
    Player player(plugin.effect(), &counter, settings);
    if (titles == TitleSource::tags) setStreamTitleMap(titleFromItemTags, &player);
    player.start();
    player.startAudioThread();
    bool audioEnded = runWindow(window, &player, &counter, &log, settings.sampleRate, titles, &desk);
    setStreamTitleMap(nullptr, nullptr);
    device.close();

    int code = 0;
    if (!plugin.saveTo(projectPath.c_str(), &whyNot)) code = complain(1, whyNot);
    plugin.effect()->dispatcher(plugin.effect(), effEditClose, 0, 0, nullptr, 0.0f);
    if (sink == &paced && !file.close(&whyNot)) code = complain(1, whyNot);
    else if (audioEnded) code = complain(1, "the sound device stopped taking the audio");
    if (!log.close(&whyNot)) code = complain(1, whyNot);
    code = reportPlay(plugin.effect(), player, &counter, settings.sampleRate, code);
    if (control.wanted) printText(stdout, desk.summary() + "\n");
    // The host window and the stream-source window go with the process:
    // under Wine without a window manager, hiding a window waits two
    // seconds for an answer that never comes.
    return code;
}
