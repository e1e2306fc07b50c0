// The status refresh: time and fader, media text, the playing item's name,
// and the titles sent to the host's stream-source window.
#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <cstdio>

#include "host/gui/stream_window.h"
#include "tests/gui/editor_fixture.h"

namespace {

// Titles come back in the order they were sent, index 0 first, so back() is the latest one.
std::vector<std::string> titlesIn(HWND window) {
    std::vector<std::string> titles;
    for (int i = 0; i < streamTitleCount(window); ++i) {
        char text[512];
        streamTitleAt(window, i, text, sizeof text);
        titles.push_back(text);
    }
    return titles;
}

// Stream-source windows made by another process, until the object ends.
struct ForeignStreamWindow {
    // Runs this same program again with --stream-window-child, which main handles before any test
    // starts. The event names carry this process's id, so two runs at once don't share them, but
    // two of these objects alive together in one test would.
    explicit ForeignStreamWindow(int windows = 1) {
        char names[2][64], exe[MAX_PATH], line[512];
        std::snprintf(names[0], sizeof names[0], "sembro-ready-%lu", GetCurrentProcessId());
        std::snprintf(names[1], sizeof names[1], "sembro-quit-%lu", GetCurrentProcessId());
        // Both events must exist before the child starts: it only opens them by name and exits
        // with 1 if either is missing.
        ready = CreateEventA(nullptr, TRUE, FALSE, names[0]);
        quit = CreateEventA(nullptr, TRUE, FALSE, names[1]);
        GetModuleFileNameA(nullptr, exe, sizeof exe);
        std::snprintf(line, sizeof line, "\"%s\" --stream-window-child %s %s %d", exe, names[0], names[1], windows);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started = CreateProcessA(exe, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
        // The child signals ready after creating its windows, so started means that they exist,
        // not just that the process runs. A child that exits early never signals, and the wait
        // then takes its full 30 s.
        started = started && WaitForSingleObject(ready, 30000) == WAIT_OBJECT_0;
    }
    ~ForeignStreamWindow() {
        // Ends the child's message loop. This comes before the wait below, which would otherwise
        // sit until the child's own 30 s timeout.
        SetEvent(quit);
        if (process.hProcess && WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);  // a child left behind would outlive the run
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        CloseHandle(ready);
        CloseHandle(quit);
    }
    HANDLE ready, quit;
    // Zeroed before the constructor body runs, so a null hProcess tells the destructor that no
    // child was created.
    PROCESS_INFORMATION process = {};
    bool started;
};

}  // namespace

class StatusTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        effect->setParameter(effect, 3, 0.0f);  // played items go to the end: a fixed order
    }
    // Some tests call this by hand and the framework calls it again at the end, so the list is
    // cleared to keep a window from being destroyed twice.
    void TearDown() override {
        for (HWND w : streamWindows) DestroyWindow(w);
        streamWindows.clear();
        EditorTest::TearDown();
    }
    HWND streamWindow() {
        streamWindows.push_back(createStreamSourceWindow(GetModuleHandleA(nullptr), false));
        return streamWindows.back();
    }
    // Waiting for uiRefresh to reach 0 as well matters when two items in a row share a name: the
    // text alone would match before the refresh ran. It also lets callers check other results of
    // that refresh straight afterwards.
    bool showsName(const std::string& name) {
        return pumpUntil([&] { return controlText(dialog, 1029) == name && inst->uiRefresh.load() == 0; });
    }
    std::vector<HWND> streamWindows;
};

TEST_F(StatusTest, TimeAndFaderFollowThePositionWithinTheLength) {
    addItems(inst, 0, {"C:\\m\\a.mp3"});
    openEditor();
    HWND fader = control(1074);
    // A position set by hand has to survive the ticks while nothing plays.
    SendMessageA(fader, TBM_SETPOS, TRUE, 123);
    pumpFor(300);
    EXPECT_EQ("", controlText(dialog, 1034)) << "nothing plays";
    EXPECT_EQ(123, SendMessageA(fader, TBM_GETPOS, 0, 0));
    ASSERT_TRUE(playUntilCurrent(effect));
    struct Case {
        double position, length;
        const char* time;
        int fader;
    };
    // The position is first held between 0 and the length, then scaled to 1000 steps and cut: 75.9
    // / 200.2 gives 379, and 250 counts as 200.2, so 1000. Minutes don't roll over into hours, and
    // a length of 0 gives fader 0 instead of a division by zero.
    const Case cases[] = {
        {75.9, 200.2, "1:15 / 3:20", 379}, {250, 200.2, "3:20 / 3:20", 1000}, {-5, 200.2, "0:00 / 3:20", 0},
        {1800, 3600, "30:00 / 60:00", 500}, {5, 0, "0:00 / 0:00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        setPlayingLength(inst, c.length);
        // No block is rendered in this loop, so the position stays as set while the ticks read it.
        inst->position = c.position;
        EXPECT_TRUE(pumpUntil([&] { return controlText(dialog, 1034) == c.time; }));
        EXPECT_TRUE(pumpUntil([&] { return SendMessageA(fader, TBM_GETPOS, 0, 0) == c.fader; }));
    }
}

TEST_F(StatusTest, MediaTextAndNameComeWithARefreshRequest) {
    addItems(inst, 0, {"D:\\Music\\Band - Tune.mp3"});
    openEditor();
    ASSERT_TRUE(pumpUntil([&] { return controlText(dialog, 1033) == "<no media>"; })) << "a new instance asks at once";
    ASSERT_TRUE(playUntilCurrent(effect));
    EXPECT_TRUE(showsName("Band - Tune.mp3"));
    EXPECT_EQ("2ch 44100hz", controlText(dialog, 1033));
    // TestSource reads these fields at each call, so the playing source changes without the
    // plug-in being told.
    testHost.sourceChannels = 1;
    testHost.sourceRate = 22050.7;
    pumpFor(300);
    EXPECT_EQ("2ch 44100hz", controlText(dialog, 1033)) << "no request, no media text";
    inst->uiRefresh = kRefreshStatus;
    EXPECT_TRUE(pumpUntil([&] { return controlText(dialog, 1033) == "1ch 22050hz"; }));
}

TEST_F(StatusTest, EachNewNameSendsItsTitleOnce) {
    HWND window = streamWindow();
    addItems(inst, 0, {"D:\\Music\\Band - Tune.mp3", "C:\\y\\Band - Tune.mp3", "C:/y/Band - Tune.wav",
                       "C:\\x\\Tune.live.mp3", "C:\\x\\NoDot", "C:\\x\\.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    const char* names[] = {"Band - Tune.mp3", "Band - Tune.mp3", "Band - Tune.wav", "Tune.live.mp3", "NoDot", ".mp3"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        if (i) {
            ASSERT_TRUE(advanceToNextItem(effect, dialog));
        }
        EXPECT_TRUE(showsName(names[i]));
    }
    // Six items give five titles. Repeats are judged by file name with its extension and without
    // its folder: the second Band - Tune.mp3 is skipped, while the .wav sends the same title
    // again. Only the last extension is cut, so Tune.live.mp3 becomes Tune.live and .mp3 becomes
    // an empty title.
    EXPECT_EQ((std::vector<std::string>{"Band - Tune", "Band - Tune", "Tune.live", "NoDot", ""}), titlesIn(window));
    EXPECT_EQ(std::string(".mp3"), inst->lastStreamTitle);
}

TEST_F(StatusTest, WithScupdOffNothingIsSentUntilItIsSwitchedOn) {
    HWND window = streamWindow();
    addItems(inst, 0, {"C:\\m\\first.mp3", "C:\\m\\second.mp3"});
    effect->setParameter(effect, 4, 0.0f);
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    EXPECT_TRUE(showsName("first.mp3"));
    EXPECT_EQ(0, streamTitleCount(window));
    // The name must stay unrecorded while sending is off, or it would count as already sent when
    // the button is switched on.
    EXPECT_EQ(std::string(""), inst->lastStreamTitle);
    SendMessageA(control(1027), BM_CLICK, 0, 0);  // on: the playing item's title goes at the next tick
    EXPECT_TRUE(pumpUntil([&] { return streamTitleCount(window) == 1; }));
    EXPECT_EQ(std::vector<std::string>{"first"}, titlesIn(window));
}

// The host's titles from tags stand in for the plug-in's where it has one,
// with the characters the code page lacks; the plug-in's own title stays
// where it has none.
TEST_F(StatusTest, TheHostsTitleMapStandsInForThePluginsTitle) {
    HWND window = streamWindow();
    // The map gets the title with its extension already cut, hence "first"; returning false keeps
    // the plug-in's own title.
    auto map = [](void*, const char* ansi, std::string* utf8) {
        if (std::string(ansi) != "first") return false;
        *utf8 = "Band - \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F";  // Cyrillic, outside the ANSI code page
        return true;
    };
    setStreamTitleMap(map, nullptr);
    // The map outlives the test unless it is reset, and a failed ASSERT returns early, so a
    // destructor does it.
    struct Unmap {
        ~Unmap() { setStreamTitleMap(nullptr, nullptr); }
    } unmap;
    addItems(inst, 0, {"C:\\m\\first.mp3", "C:\\m\\second.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    EXPECT_TRUE(showsName("first.mp3"));
    EXPECT_TRUE(pumpUntil([&] { return streamTitleCount(window) == 1; }));
    const std::wstring song = L"Band - \u041F\u0435\u0441\u043D\u044F";
    // Read as wide text, because the ANSI calls behind titlesIn can't carry these letters.
    wchar_t shown[64] = {};
    GetDlgItemTextW(window, kStreamTitleControl, shown, 64);
    EXPECT_EQ(song, shown);
    // LB_GETTEXT takes no buffer size; the expected 12 characters and their terminator fit in 64.
    SendDlgItemMessageW(window, kStreamHistoryControl, LB_GETTEXT, 0, (LPARAM)shown);
    EXPECT_EQ(song, shown);
    ASSERT_TRUE(advanceToNextItem(effect, dialog));
    EXPECT_TRUE(showsName("second.mp3"));
    EXPECT_TRUE(pumpUntil([&] { return streamTitleCount(window) == 2; }));
    EXPECT_EQ("second", titlesIn(window).back());
    EXPECT_EQ("second", controlText(window, kStreamTitleControl));
}

TEST_F(StatusTest, OnlyTheFirstStreamWindowOfThisProcessReceivesTitles) {
    HWND older = streamWindow();
    HWND newer = streamWindow();  // found first: newer windows stand on top
    ForeignStreamWindow foreign;
    ASSERT_TRUE(foreign.started);
    ASSERT_NE(nullptr, FindWindowExA(nullptr, nullptr, nullptr, STREAM_SOURCE_WINDOW_TEXT));
    DWORD firstOwner = 0;
    // Checks the setup itself: unless a foreign window comes first, the test wouldn't show that
    // the search passes over it.
    GetWindowThreadProcessId(FindWindowExA(nullptr, nullptr, nullptr, STREAM_SOURCE_WINDOW_TEXT), &firstOwner);
    EXPECT_NE(GetCurrentProcessId(), firstOwner) << "the other process's window is met first";
    addItems(inst, 0, {"C:\\m\\song.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    EXPECT_TRUE(pumpUntil([&] { return streamTitleCount(newer) == 1; }));
    EXPECT_EQ(0, streamTitleCount(older));
}

TEST_F(StatusTest, WithoutTheHostsMainWindowFunctionNoTitleIsSent) {
    // The base version is enough here, as no stream window exists yet. The name is withheld before
    // SetUp makes a new instance, and StatusTest::SetUp then sets the play order again.
    EditorTest::TearDown();
    testHost.missing = {"GetMainHwnd"};
    StatusTest::SetUp();
    HWND window = streamWindow();
    addItems(inst, 0, {"C:\\m\\song.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    EXPECT_TRUE(showsName("song.mp3"));
    // showsName has already waited for the refresh to finish, so 0 means not sent rather than not
    // sent yet.
    EXPECT_EQ(0, streamTitleCount(window));
}

TEST_F(StatusTest, AfterSortingThePlayingItemIsNoLongerNamedOrBold) {
    addItems(inst, 0, {"C:\\m\\b.mp3", "C:\\m\\a.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    EXPECT_TRUE(showsName("b.mp3"));
    command(40003);
    // Sorting leaves no queue marked as the playing one, so the next refresh has no item to name
    // although the source goes on.
    EXPECT_EQ(-1, inst->currentQueue.load());
    effect->setParameter(effect, 2, 0.5f);  // any refresh request
    EXPECT_TRUE(showsName(""));
    EXPECT_NE(nullptr, inst->currentSource.load()) << "it still plays";
}

TEST_F(StatusTest, MediaTextCutsTheRateTowardsZeroAndReadsUnusableRatesAsZero) {
    addItems(inst, 0, {"C:\\m\\a.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    struct Case {
        int channels;
        double rate;
        const char* text;
    };
    // 1e12 doesn't fit in a 32-bit integer and NaN has no integer value; both read as 0 while the
    // channel count still shows.
    const Case cases[] = {
        {2, 44100.0, "2ch 44100hz"}, {1, 22050.7, "1ch 22050hz"}, {6, 0.4, "6ch 0hz"},
        {2, std::nan(""), "2ch 0hz"}, {2, 1e12, "2ch 0hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testHost.sourceChannels = c.channels;
        testHost.sourceRate = c.rate;
        inst->uiRefresh = kRefreshStatus;
        EXPECT_TRUE(pumpUntil([&] { return controlText(dialog, 1033) == c.text; })) << controlText(dialog, 1033);
    }
}

TEST_F(StatusTest, TheSearchGivesUpAfter65Windows) {
    struct Case {
        int foreignWindows;  // met before this process's window
        int delivered;
    };
    // With 64 foreign windows ahead, ours is the 65th looked at and gets the title; with 65 ahead
    // it would be the 66th and is not reached.
    const Case cases[] = {{64, 1}, {65, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foreignWindows);
        // A fresh instance for each case, since the song recorded by the first would not be sent
        // again in the second.
        StatusTest::TearDown();
        StatusTest::SetUp();
        HWND ours = streamWindow();
        // Created after ours so that its windows stand above it, and scoped to the loop body so
        // that they are gone before the next case counts its own.
        ForeignStreamWindow foreign(c.foreignWindows);
        ASSERT_TRUE(foreign.started);
        addItems(inst, 0, {"C:\\m\\song.mp3"});
        openEditor();
        ASSERT_TRUE(playUntilCurrent(effect));
        EXPECT_TRUE(showsName("song.mp3"));
        EXPECT_EQ(c.delivered, streamTitleCount(ours));
        EXPECT_EQ(std::string("song.mp3"), inst->lastStreamTitle) << "recorded, delivered or not";
    }
}
