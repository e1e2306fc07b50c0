// The commands on selected rows with their re-selection, the ordering
// commands, "Skip current" and the confirmation of "Clear playlist".
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "tests/gui/editor_fixture.h"

namespace {

// Cuts at the last backslash. Without one, find_last_of returns npos, npos + 1 wraps to 0 and the
// path stays whole; forward slashes do not count.
std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(p.substr(p.find_last_of('\\') + 1));
    return out;
}

// The result follows the order of the view, not that of the wanted names: {\"C\", \"A\"} gives the
// row of A first. A name shown twice gives both rows.
std::vector<int> rowsNamed(HWND view, const std::vector<std::string>& wanted) {
    std::vector<int> rows;
    std::vector<std::string> shown = rowNames(view);
    for (int r = 0; r < (int)shown.size(); ++r)
        if (std::find(wanted.begin(), wanted.end(), shown[r]) != wanted.end()) rows.push_back(r);
    return rows;
}

}  // namespace

TEST_F(EditorTest, SelectionCommandsActOnTheSelectedItemsAndSelectThemAgain) {
    struct Case {
        const char* title;
        int command;
        std::vector<std::string> select;
        std::vector<std::string> normal, ids, selectedAfter;
    };
    // Each case starts from P, A, B, C, D and the ID items I1, I2, with P playing. \"Play next\"
    // keeps the row order behind P. \"Prolong\" moves items to the end of their own queue, and
    // since the last selected goes first, A and C end up as C, A.
    const Case cases[] = {
        {"play next", 1022, {"C", "A"}, {"P", "A", "C", "B", "D"}, {"I1", "I2"}, {"A", "C"}},
        {"remove", 1085, {"B", "I1"}, {"P", "A", "C", "D"}, {"I2"}, {}},
        // Items are treated from the last selected to the first.
        {"set type ID", 40001, {"A", "B"}, {"P", "C", "D"}, {"I1", "I2", "B", "A"}, {"B", "A"}},
        {"set type normal", 40002, {"I1"}, {"P", "A", "B", "C", "D", "I1"}, {"I2"}, {"I1"}},
        {"ID item to ID", 40001, {"I1"}, {"P", "A", "B", "C", "D"}, {"I1", "I2"}, {"I1"}},
        {"prolong", 40006, {"A", "C"}, {"P", "B", "D", "C", "A"}, {"I1", "I2"}, {"C", "A"}},
        {"prolong everything", 40006, {"P", "A", "B", "C", "D", "I1", "I2"}, {"D", "C", "B", "A", "P"}, {"I2", "I1"},
         {"D", "C", "B", "A", "P", "I2", "I1"}},
        {"nothing selected", 1085, {}, {"P", "A", "B", "C", "D"}, {"I1", "I2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The framework sets up once per test, so the cases make a fresh instance by hand.
        // TearDown comes first because one instance already exists; the framework's own TearDown
        // then ends the last one.
        EditorTest::TearDown();
        EditorTest::SetUp();
        addItems(inst, 0, {"C:\\m\\P", "C:\\m\\A", "C:\\m\\B", "C:\\m\\C", "C:\\m\\D"});
        openEditor();
        ASSERT_TRUE(playUntilCurrent(effect));  // P, before any ID item exists
        addItems(inst, 1, {"C:\\m\\I1", "C:\\m\\I2"});
        // Rebuilds the view before rows are looked up by name, so that I1 and I2 can be found.
        refreshList();
        selectRows(view, rowsNamed(view, c.select));
        command(c.command);
        EXPECT_EQ(c.normal, names(queuePaths(inst, 0)));
        EXPECT_EQ(c.ids, names(queuePaths(inst, 1)));
        // The view has to show the normal queue followed by the ID queue.
        std::vector<std::string> shown = c.normal;
        shown.insert(shown.end(), c.ids.begin(), c.ids.end());
        EXPECT_EQ(shown, rowNames(view));
        EXPECT_EQ(c.selectedAfter, selectedNames());
    }
}

TEST_F(EditorTest, ReselectionFollowsTheItemsThroughAFilteredView) {
    addItems(inst, 0, {"C:\\rock\\a", "C:\\jazz\\b", "C:\\rock\\c", "C:\\rock\\d"});
    openEditor();
    SetDlgItemTextA(dialog, 1019, "rock");
    refreshList();
    // The view shows a, c, d, so row 2 is d, which stands at index 3 of the queue. The command has
    // to translate rows to items instead of using them as indexes.
    selectRows(view, {0, 2});  // a and d
    command(40001);
    // The last selected item moves first, so d comes before a behind the remaining c; b stays
    // hidden by the filter.
    EXPECT_EQ((std::vector<std::string>{"c", "d", "a"}), rowNames(view));
    EXPECT_EQ((std::vector<std::string>{"d", "a"}), selectedNames());
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), names(queuePaths(inst, 0)));
}

TEST_F(EditorTest, OrderingCommandsRearrangeEachQueueAndRefreshTheView) {
    addItems(inst, 0, {"C:\\z\\b", "C:\\a\\c", "C:/y/a"});
    addItems(inst, 1, {"C:\\q\\y", "C:\\b\\x"});
    openEditor();
    command(40003);
    // Each queue is sorted on its own, so x and y stay behind the normal items.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "x", "y"}), rowNames(view));
    command(40004);
    // Paths are compared with their slashes as they are: '/' sorts before '\\', which puts C:/y/a
    // ahead of C:\\a\\c.
    EXPECT_EQ((std::vector<std::string>{"C:/y/a", "C:\\a\\c", "C:\\z\\b"}), queuePaths(inst, 0));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), names(queuePaths(inst, 1)));

    // With this many items it is practically impossible that a shuffle gives the old order back.
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i) many.push_back("C:\\r\\" + std::to_string(100 + i));
    addItems(inst, 0, many);
    std::vector<std::string> before = queuePaths(inst, 0);
    command(40005);
    std::vector<std::string> after = queuePaths(inst, 0);
    EXPECT_NE(before, after);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    // Equal once sorted: the shuffle neither lost nor doubled an item.
    EXPECT_EQ(before, after);
    // 3 + 60 normal items and 2 ID items.
    EXPECT_EQ(65, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
}

TEST_F(EditorTest, SkipCurrentMovesThePositionToTheEnd) {
    addItems(inst, 0, {"C:\\m\\a.mp3"});
    openEditor();
    command(1021);  // nothing plays: nothing changes
    EXPECT_DOUBLE_EQ(0.0, inst->position.load());
    ASSERT_TRUE(playUntilCurrent(effect));
    inst->position = 12.0;
    command(1021);
    // 180 is the length of the test item.
    EXPECT_DOUBLE_EQ(180.0, inst->position.load());
}

TEST_F(EditorTest, ClearAsksFirstAndOnlyOkEmptiesEverything) {
    addItems(inst, 0, {"C:\\m\\a.mp3", "C:\\m\\b.mp3"});
    addItems(inst, 1, {"C:\\m\\id.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    // Cancel has to come first, because OK empties the lists the first pass needs.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        std::vector<std::string> texts;
        bool hasCancel = false;
        // Set up before the command, which does not return while the box is open. The callback
        // writes to locals of this pass, so finishAnswer() has to be called before they go out of
        // scope.
        DialogAnswer* box = answerDialog("Confirmation", [&](HWND window) {
            texts = childTexts(window);
            hasCancel = GetDlgItem(window, IDCANCEL) != nullptr;
            // Posted, so the callback can return before the box closes.
            PostMessageA(window, WM_COMMAND, answer, 0);
        });
        command(1017);
        ASSERT_TRUE(finishAnswer(box));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Clear all items?"));
        EXPECT_TRUE(hasCancel);
        if (answer == IDCANCEL) {
            EXPECT_EQ(3, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
            EXPECT_NE(nullptr, inst->currentSource.load());
        }
    }
    EXPECT_EQ(0, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_TRUE(queuePaths(inst, 0).empty());
    EXPECT_TRUE(queuePaths(inst, 1).empty());
    EXPECT_EQ(nullptr, inst->currentSource.load());
}

TEST_F(EditorTest, SelectedRowsPastTheItemsAreSkippedWhenTheQueuesShrankSinceTheRebuild) {
    struct Case {
        std::vector<int> select;
        std::vector<std::string> left;  // the normal queue after "Remove selected items"
        int rowsShown;
    };
    // The queue holds r0 to r9 when the command runs, while the view still offers rows 10 and 11.
    // In the first case row 8 is removed and row 11 skipped, which leaves 9. In the last case no
    // selected row has an item, so the view keeps its 12 outdated rows.
    const Case cases[] = {
        {{8, 11}, {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r9"}, 9},
        {{8, 9, 10, 11}, {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}, 8},
        {{11}, {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}, 12},  // nothing: no refresh
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.select));
        EditorTest::TearDown();
        EditorTest::SetUp();
        std::vector<std::string> paths;
        for (int i = 0; i < 12; ++i) paths.push_back("C:\\m\\r" + std::to_string(i));
        addItems(inst, 0, paths);
        openEditor();
        selectRows(view, c.select);
        // Two items leave without a rebuild: the view still has 12 rows.
        removeAt(&inst->queues[0], 11, true);
        // The higher index went first; the other way round, r11 would have moved to index 10 and
        // index 11 would be past the end.
        removeAt(&inst->queues[0], 10, true);
        command(1085);
        EXPECT_EQ(c.left, names(queuePaths(inst, 0)));
        EXPECT_EQ(c.rowsShown, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
    }
}
