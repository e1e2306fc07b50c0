// The selection stays on the items the operator chose while the rotation
// moves them: across an item switch and the release step, before and after
// the rebuild that follows, and across filter changes.
#include <windows.h>

#include <commctrl.h>

#include "tests/gui/editor_fixture.h"

namespace {

std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(p.substr(p.find_last_of('\\') + 1));
    return out;
}

int rowNamed(HWND view, const std::string& name) {
    std::vector<std::string> shown = rowNames(view);
    for (int r = 0; r < (int)shown.size(); ++r)
        if (shown[r] == name) return r;
    return -1;
}

}  // namespace

class SelectionFollowsTest : public EditorTest {
protected:
    // P plays, C is selected (row 3); then P ends, A plays and the release
    // step puts P at the end: A B C D P, with D now in row 3.
    void selectCAndRotate() {
        effect->setParameter(effect, 3, 0.0f);  // played items go to the end
        addItems(inst, 0, {"C:\\m\\P", "C:\\m\\A", "C:\\m\\B", "C:\\m\\C", "C:\\m\\D"});
        openEditor();
        ASSERT_TRUE(playUntilCurrent(effect));
        refreshList();
        selectRows(view, {rowNamed(view, "C")});
        ASSERT_TRUE(advanceToNextItem(effect, dialog));
        dispatch(effect, effIdle);
        ASSERT_EQ((std::vector<std::string>{"A", "B", "C", "D", "P"}), names(queuePaths(inst, 0)));
        ASSERT_EQ(std::vector<int>{3}, selectedRows(view)) << "no rebuild yet";
    }
};

TEST_F(SelectionFollowsTest, CommandsActOnTheChosenItemBeforeAndAfterTheRebuild) {
    struct Case {
        const char* title;
        int command;
        std::vector<std::string> normal, ids, selectedAfter;
    };
    const Case cases[] = {
        {"remove", 1085, {"A", "B", "D", "P"}, {}, {}},
        {"prolong", 40006, {"A", "B", "D", "P", "C"}, {}, {"C"}},
        {"set type ID", 40001, {"A", "B", "D", "P"}, {"C"}, {"C"}},
        {"play next", 1022, {"A", "C", "B", "D", "P"}, {}, {"C"}},
    };
    for (bool rebuilt : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.title) + (rebuilt ? ", after the rebuild" : ", before the rebuild"));
            EditorTest::TearDown();
            EditorTest::SetUp();
            selectCAndRotate();
            if (rebuilt) {
                // The status tick sees that the rows moved and rebuilds.
                ASSERT_TRUE(pumpUntil([&] { return selectedRows(view) == std::vector<int>{2}; }));
                EXPECT_EQ(std::vector<std::string>{"C"}, selectedNames());
            }
            command(c.command);
            EXPECT_EQ(c.normal, names(queuePaths(inst, 0)));
            EXPECT_EQ(c.ids, names(queuePaths(inst, 1)));
            EXPECT_EQ(c.selectedAfter, selectedNames());
        }
    }
}

TEST_F(SelectionFollowsTest, TheSwitchRebuildAndLaterTicksKeepTheItem) {
    selectCAndRotate();
    LVITEMA focus = {};
    focus.stateMask = focus.state = LVIS_FOCUSED;
    SendMessageA(view, LVM_SETITEMSTATE, 3, (LPARAM)&focus);
    inst->uiRefresh = kRefreshSwitch;  // as the render leaves it
    ASSERT_TRUE(pumpUntil([&] { return inst->uiRefresh.load() == 0; }));
    pumpFor(300);
    EXPECT_EQ(std::vector<std::string>{"C"}, selectedNames());
    EXPECT_EQ(2, (int)SendMessageA(view, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED)) << "the focus moves along";
}

TEST_F(EditorTest, AFilterKeepsTheSelectedItemsItShowsAndDropsTheOthers) {
    addItems(inst, 0, {"C:\\rock\\a", "C:\\jazz\\b", "C:\\rock\\c", "C:\\rock\\d"});
    openEditor();
    selectRows(view, {0, 1, 3});  // a, b, d
    SetDlgItemTextA(dialog, 1019, "rock");
    refreshList();
    EXPECT_EQ((std::vector<std::string>{"a", "c", "d"}), rowNames(view));
    EXPECT_EQ((std::vector<std::string>{"a", "d"}), selectedNames());
    SetDlgItemTextA(dialog, 1019, "");
    refreshList();
    EXPECT_EQ((std::vector<std::string>{"a", "d"}), selectedNames()) << "b, hidden by the filter, is no longer chosen";
    command(1085);
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), names(queuePaths(inst, 0)));
}

TEST_F(EditorTest, AReopenedEditorShowsWhatPlaysAtOnce) {
    addItems(inst, 0, {"D:\\Music\\Band - Tune.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    ASSERT_TRUE(pumpUntil([&] { return controlText(dialog, 1029) == "Band - Tune.mp3" && inst->uiRefresh.load() == 0; }));
    inst->position = 75.9;
    closeEditor();
    openEditor();
    EXPECT_EQ("Band - Tune.mp3", controlText(dialog, 1029)) << "before any tick";
    EXPECT_EQ("2ch 44100hz", controlText(dialog, 1033));
    EXPECT_EQ("1:15 / 3:00", controlText(dialog, 1034));
    pumpFor(300);  // no request is pending: the texts stay
    EXPECT_EQ("Band - Tune.mp3", controlText(dialog, 1029));
    EXPECT_EQ("2ch 44100hz", controlText(dialog, 1033));
}
