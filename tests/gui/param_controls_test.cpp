// The parameter controls: typing, clicks, host notices, refresh after a host
// change, and the position fader.
#include <windows.h>

#include <commctrl.h>

#include "tests/gui/editor_fixture.h"

namespace {

// Replaces the whole text the way a user would, key by key. The messages are sent, not posted, so
// the dialog has handled each change before the next key arrives.
void typeInto(HWND edit, const std::string& keys) {
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // With everything selected, one backspace empties the edit and still raises a change, which an
    // empty loop would not.
    if (keys.empty()) SendMessageA(edit, WM_CHAR, '\b', 0);
    // The cast keeps characters above 127 from becoming negative and filling the upper bits of the
    // message parameter.
    for (char c : keys) SendMessageA(edit, WM_CHAR, (unsigned char)c, 0);
}

// Maps the interval's range of 0.5 to 1200 minutes onto 0 to 1. For example, 120 minutes give
// 119.5 / 1199.5, about 0.0996.
double idIntervalNorm(double minutes) { return (minutes - 0.5) / (1200 - 0.5); }

}  // namespace

TEST_F(EditorTest, TypingAppliesAndAnnouncesEveryKeystroke) {
    openEditor();
    testHost.notices.clear();
    typeInto(control(1031), "120");
    ASSERT_EQ(3u, testHost.notices.size());
    // The edit reads \"1\", \"12\" and \"120\" after the three keys, and each of these values is
    // reported.
    const double steps[] = {1, 12, 120};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(2, testHost.notices[i].index);
        // A notice carries a float, whereas the stored parameter checked below keeps double
        // precision.
        EXPECT_FLOAT_EQ((float)idIntervalNorm(steps[i]), testHost.notices[i].value);
    }
    EXPECT_DOUBLE_EQ(idIntervalNorm(120), inst->paramValues[2].load());
    EXPECT_EQ(kRefreshStatus, inst->uiRefresh.load());
    EXPECT_EQ("120", controlText(dialog, 1031));
}

TEST_F(EditorTest, TypedTextIsReadAsANumberClampedAndShownFormattedAtTheNextRefresh) {
    struct Case {
        int edit;
        const char* typed;
        double stored;  // normalised
        const char* shownAfterRefresh;
    };
    // \"500\" is clamped to 100. \"  42x\" loses its leading blanks and its tail and gives 42 /
    // 100. An empty or unreadable text counts as 0, which like -3 lies below the interval's
    // minimum, so it is stored as 0.0 and shown as \"0.5\".
    const Case cases[] = {
        {1032, "500", 1.0, "100"},
        {1032, "  42x", 0.42, "42"},
        {1031, "", 0.0, "0.5"},
        {1031, "abc", 0.0, "0.5"},
        {1031, "-3", 0.0, "0.5"},
    };
    openEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int param = c.edit == 1031 ? 2 : 3;
        typeInto(control(c.edit), c.typed);
        EXPECT_NEAR(c.stored, inst->paramValues[param].load(), 1e-12);
        EXPECT_EQ(c.typed, controlText(dialog, c.edit)) << "the text stays as typed";
        // Typing has already added notices, so the refresh is measured against the count at this
        // point.
        size_t notices = testHost.notices.size();
        SendMessageA(dialog, MSG_REFRESH_ALL, 0, 0);
        EXPECT_EQ(c.shownAfterRefresh, controlText(dialog, c.edit));
        EXPECT_EQ(notices, testHost.notices.size()) << "a refresh announces nothing";
        // The refresh writes formatted text into the edit; that must not be read back as a new
        // value.
        EXPECT_NEAR(c.stored, inst->paramValues[param].load(), 1e-12);
    }
}

TEST_F(EditorTest, EachClickOnACheckboxSendsOneNotice) {
    openEditor();
    struct Case {
        int box;
        int param;
        float value;
    };
    // The order matters: both boxes start checked, so the first click on 1026 clears it, the
    // second sets it again, and the click on 1027 clears that one.
    const Case clicks[] = {{1026, 0, 0.0f}, {1026, 0, 1.0f}, {1027, 4, 0.0f}};
    for (const Case& c : clicks) {
        testHost.notices.clear();
        SendMessageA(control(c.box), BM_CLICK, 0, 0);
        ASSERT_EQ(1u, testHost.notices.size());
        EXPECT_EQ(c.param, testHost.notices[0].index);
        EXPECT_EQ(c.value, testHost.notices[0].value);
        EXPECT_EQ(c.value, inst->paramValues[c.param].load());
    }
}

TEST_F(EditorTest, HostChangeRewritesTypedTextWhenThePostedRefreshArrives) {
    openEditor();
    typeInto(control(1032), "7");
    testHost.notices.clear();
    // This is the call a host makes for automation. The controls follow when the posted message is
    // handled, not inside the call.
    effect->setParameter(effect, 3, 0.25f);
    effect->setParameter(effect, 0, 0.0f);
    EXPECT_EQ("7", controlText(dialog, 1032)) << "posted, not yet handled";
    ASSERT_TRUE(pumpUntil([&] { return controlText(dialog, 1032) == "25"; }));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, 1026));
    // A change that came from the host must not be announced back to it.
    EXPECT_EQ(0u, testHost.notices.size());
    EXPECT_FLOAT_EQ(0.25f, (float)inst->paramValues[3].load());
}

TEST_F(EditorTest, FaderSeeksInThousandthsOfTheItemAndHoldsWhileDragged) {
    addItems(inst, 0, {"C:\\m\\song.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    HWND fader = control(1074);
    // Moving the fader by message tells the dialog nothing, so the scroll message is sent by hand.
    SendMessageA(fader, TBM_SETPOS, TRUE, 500);
    SendMessageA(dialog, WM_HSCROLL, TB_THUMBPOSITION, (LPARAM)fader);
    // The test item is 180 long: 500 / 1000 * 180 = 90.
    EXPECT_DOUBLE_EQ(90.0, inst->position.load());
    EXPECT_EQ(1, inst->seekHeld.load());

    // Dragging: the fader takes the capture; the status ticks leave it alone.
    RECT client;
    GetClientRect(fader, &client);
    // Close to the left edge, where a click puts the fader at 0.
    POINT at = {5, client.bottom / 2};
    POINT screen = at;
    ClientToScreen(fader, &screen);
    SetCursorPos(screen.x, screen.y);  // the real pointer agrees with the clicks
    SendMessageA(fader, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(fader, GetCapture());
    EXPECT_EQ(0, SendMessageA(fader, TBM_GETPOS, 0, 0));
    EXPECT_DOUBLE_EQ(0.0, inst->position.load());
    // Stands in for playback moving on; a status tick that ignored the drag would now move the
    // fader to 166.
    inst->position = 30.0;
    pumpFor(600);  // at least two status ticks
    EXPECT_EQ(1, inst->seekHeld.load());
    EXPECT_EQ(0, SendMessageA(fader, TBM_GETPOS, 0, 0));
    SendMessageA(fader, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    // The hold ends while messages are handled, not necessarily within the button-up itself.
    ASSERT_TRUE(pumpUntil([&] { return inst->seekHeld.load() == 0; }));
    // Set again so that the expected fader place does not depend on what the drag left as
    // position.
    inst->position = 30.0;
    // 30 / 180 * 1000 = 166.67, and the fraction is cut off.
    ASSERT_TRUE(pumpUntil([&] { return SendMessageA(fader, TBM_GETPOS, 0, 0) == 166; }));
}

TEST_F(EditorTest, FaderWithNothingPlayingOnlyHoldsAndOtherScrollsChangeNothing) {
    openEditor();
    HWND fader = control(1074);
    inst->position = 12.0;
    SendMessageA(fader, TBM_SETPOS, TRUE, 700);
    // The message names the list view as its source, so it must not count as a seek.
    SendMessageA(dialog, WM_HSCROLL, TB_THUMBTRACK, (LPARAM)view);
    EXPECT_EQ(0, inst->seekHeld.load());
    SendMessageA(dialog, WM_HSCROLL, TB_THUMBTRACK, (LPARAM)fader);
    EXPECT_EQ(1, inst->seekHeld.load());
    // Without a current item there is no length to scale 700 by, so the position keeps its value
    // although the hold is set.
    EXPECT_DOUBLE_EQ(12.0, inst->position.load());
}
