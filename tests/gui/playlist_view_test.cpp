// The playlist view: rows and texts, the filter, the bold current row, the
// mouse actions and the context menu.
#include <windows.h>

#include <commctrl.h>

#include <thread>

#include "tests/gui/editor_fixture.h"

namespace {

// Builds the notification a list view sends to its parent while painting and hands it straight to
// the dialog. The result is the dialog's reply, so a test can ask about one row and stage without
// any painting.
LRESULT customDraw(HWND dialog, HWND view, DWORD stage, int row, HDC dc) {
    NMLVCUSTOMDRAW draw = {};
    draw.nmcd.hdr.hwndFrom = view;
    draw.nmcd.hdr.idFrom = 1028;
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.dwItemSpec = row;
    draw.nmcd.hdc = dc;
    return SendMessageA(dialog, WM_NOTIFY, 1028, (LPARAM)&draw);
}

// Rows drawn bold, asked the way the list view asks while it paints.
std::vector<int> boldRows(HWND dialog, HWND view) {
    std::vector<int> rows;
    int n = (int)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
    HDC dc = GetDC(view);
    // The DC's own font is kept, because it has to be selected again before the DC is released.
    HGDIOBJ normal = SelectObject(dc, (HFONT)SendMessageA(view, WM_GETFONT, 0, 0));
    TEXTMETRICA viewMetrics = {};
    GetTextMetricsA(dc, &viewMetrics);
    LOGFONTA viewFont = {};
    GetTextFaceA(dc, LF_FACESIZE, viewFont.lfFaceName);
    // This reply is what makes a list view ask about single rows; with any other the row stage
    // would never come.
    EXPECT_EQ(CDRF_NOTIFYITEMDRAW, customDraw(dialog, view, CDDS_PREPAINT, 0, dc));
    for (int r = 0; r < n; ++r) {
        // A bold row leaves its font selected in the DC, so each row starts again from the view's
        // font.
        SelectObject(dc, (HFONT)SendMessageA(view, WM_GETFONT, 0, 0));
        LRESULT reply = customDraw(dialog, view, CDDS_ITEMPREPAINT, r, dc);
        LOGFONTA font = {};
        // The handler answers by selecting a font into the DC, so the font is read back from
        // there.
        GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
        if (reply == CDRF_NEWFONT) {
            // The view's font in bold: its face and character height.
            EXPECT_EQ(FW_BOLD, font.lfWeight);
            EXPECT_EQ(DEFAULT_CHARSET, font.lfCharSet);
            EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
            EXPECT_STREQ(viewFont.lfFaceName, font.lfFaceName);
            // A positive lfHeight means the height of the character cell, which is what tmHeight
            // measures, so the two can be compared directly.
            EXPECT_EQ(viewMetrics.tmHeight, font.lfHeight);
            rows.push_back(r);
        } else {
            EXPECT_EQ(CDRF_DODEFAULT, reply);
        }
    }
    // A stage that the dialog has no use for gets the default reply.
    EXPECT_EQ(CDRF_DODEFAULT, customDraw(dialog, view, CDDS_ITEMPOSTPAINT, 0, dc));
    SelectObject(dc, normal);
    ReleaseDC(view, dc);
    return rows;
}

void typeFilter(HWND edit, char key) { SendMessageA(edit, WM_CHAR, (unsigned char)key, 0); }

int rowsShown(HWND view) { return (int)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0); }

POINT rowPoint(HWND view, int row) {
    RECT r = {};
    // On input, the left field tells the view which part of the row to measure.
    r.left = LVIR_LABEL;
    SendMessageA(view, LVM_GETITEMRECT, row, (LPARAM)&r);
    // A little inside the label and at half the row's height, so the point surely hits the row.
    return {r.left + 4, (r.top + r.bottom) / 2};
}

// Follows the order Windows uses: the second press arrives as a double-click message in place of
// another button-down.
void doubleClick(HWND view, POINT at) {
    LPARAM where = MAKELPARAM(at.x, at.y);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageA(view, WM_LBUTTONUP, 0, where);
    SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    SendMessageA(view, WM_LBUTTONUP, 0, where);
}

}  // namespace

TEST_F(EditorTest, RowsShowNormalItemsFirstWithFileNamesAndTheTypeColumn) {
    addItems(inst, 0, {"C:\\music\\N1.mp3", "C:/music/sub/N2.mp3", "N3.mp3", "C:\\music\\folder\\"});
    addItems(inst, 1, {"D:\\ids\\D1.mp3"});
    openEditor();
    // The rows of queue 0 come before those of queue 1. Both kinds of slash end a folder name, and
    // a path that ends in one shows an empty name.
    EXPECT_EQ((std::vector<std::string>{"N1.mp3", "N2.mp3", "N3.mp3", "", "D1.mp3"}), rowNames(view));
    const char* types[] = {"", "", "", "", "ID"};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(types[r], cellText(view, r, 1)) << r;
    EXPECT_EQ("", cellText(view, 2, 5)) << "a column the view does not have";
}

TEST_F(EditorTest, FilterShowsItemsWhosePathsHoldEveryWordInAnyCase) {
    addItems(inst, 0, {"C:\\Rock\\alpha one.mp3", "C:\\rock\\beta.mp3", "C:\\jazz\\Alpha.mp3"});
    addItems(inst, 1, {"D:\\ids\\rock id.mp3"});
    openEditor();
    struct Case {
        const char* filter;
        std::vector<std::string> rows;
    };
    // Words may match anywhere in the path, so \"rock\" finds beta.mp3 by its folder. \"ALPHA
    // rock\" leaves out the jazz file, which holds just one of the words. Quotes keep a phrase
    // with a blank together.
    const Case cases[] = {
        {"rock", {"alpha one.mp3", "beta.mp3", "rock id.mp3"}},
        {"ALPHA rock", {"alpha one.mp3"}},
        {"\"alpha one\"", {"alpha one.mp3"}},
        {"nowhere", {}},
        {"", {"alpha one.mp3", "beta.mp3", "Alpha.mp3", "rock id.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        SetDlgItemTextA(dialog, 1019, c.filter);
        refreshList();
        EXPECT_EQ(c.rows, rowNames(view));
    }
    // The last case cleared the filter, so row 3 is the item from queue 1 again.
    EXPECT_EQ("ID", cellText(view, 3, 1));
}

TEST_F(EditorTest, FilterAppliesOnly150msAfterTheLastKeystroke) {
    addItems(inst, 0, {"C:\\rock\\a.mp3", "C:\\jazz\\b.mp3"});
    openEditor();
    HWND edit = control(1019);
    typeFilter(edit, 'r');
    DWORD last = GetTickCount();
    EXPECT_EQ(2, rowsShown(view));
    pumpFor(80);
    typeFilter(edit, 'o');
    // The check holds only while the 150 ms have not passed; on a slow machine the pump may take
    // longer, and the check is then left out.
    if (GetTickCount() - last < 140) {
        EXPECT_EQ(2, rowsShown(view)) << "the first keystroke's timer was restarted";
    }
    last = GetTickCount();
    pumpFor(80);
    // About 160 ms after the first key and 80 ms after the second: a timer that the second key had
    // not restarted would have fired by now.
    if (GetTickCount() - last < 140) {
        EXPECT_EQ(2, rowsShown(view));
    }
    ASSERT_TRUE(pumpUntil([&] { return rowsShown(view) == 1; }));
    // 140 instead of 150 leaves room for the coarse steps of GetTickCount.
    EXPECT_GE(GetTickCount() - last, 140u);
    EXPECT_EQ("a.mp3", cellText(view, 0, 0));
}

TEST_F(EditorTest, PlayingItemIsTheOneBoldRow) {
    // Two entries share one path, so a row picked by its path instead of its place would show up
    // as two bold rows.
    addItems(inst, 0, {"C:\\m\\same.mp3", "C:\\m\\same.mp3", "C:\\m\\c.mp3"});
    openEditor();
    EXPECT_EQ(std::vector<int>{}, boldRows(dialog, view)) << "nothing plays";
    ASSERT_TRUE(playUntilCurrent(effect));
    EXPECT_EQ(std::vector<int>{0}, boldRows(dialog, view)) << "only the playing place, not its twin";
    ASSERT_TRUE(advanceToNextItem(effect, dialog));
    // Makes sure that the finished item is still held next to the current one; the next check is
    // about exactly this state.
    ASSERT_NE(nullptr, inst->finishedSource.load());
    EXPECT_EQ(std::vector<int>{1}, boldRows(dialog, view)) << "retired and playing both at the front";
    RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // the real paint path
    // The filter hides the playing item, and the row that now stands first must not inherit its
    // bold font.
    SetDlgItemTextA(dialog, 1019, "c.mp3");
    refreshList();
    EXPECT_EQ(std::vector<int>{}, boldRows(dialog, view));
}

TEST_F(EditorTest, DoubleClickPlaysTheClickedRowNextAndEmptySpaceDoesNothing) {
    addItems(inst, 0, {"C:\\m\\P.mp3", "C:\\m\\A.mp3", "C:\\m\\X.mp3"});
    openEditor();
    ASSERT_TRUE(playUntilCurrent(effect));
    doubleClick(view, rowPoint(view, 2));
    // X moves directly behind the playing P, and A slides back by one.
    EXPECT_EQ((std::vector<std::string>{"P.mp3", "X.mp3", "A.mp3"}), rowNames(view));
    EXPECT_EQ(std::vector<std::string>{"X.mp3"}, selectedNames());
    RECT client;
    GetClientRect(view, &client);
    // Near the bottom edge, below the three rows.
    doubleClick(view, {client.right / 2, client.bottom - 5});
    EXPECT_EQ((std::vector<std::string>{"P.mp3", "X.mp3", "A.mp3"}), rowNames(view));
}

TEST_F(EditorTest, ContextMenuHoldsTheCommandsInOrder) {
    // The menu is read from the plug-in's own resources, so the test needs no editor.
    HMENU menu = LoadMenuA(testHost.dll, MAKEINTRESOURCEA(103));
    ASSERT_NE(nullptr, menu);
    char text[64];
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("ListviewContext", text);
    HMENU popup = GetSubMenu(menu, 0);
    struct Entry {
        UINT id;
        const char* text;
    };
    // The zero ids with empty texts are separators; GetMenuItemID returns 0 for them.
    const Entry entries[] = {{40001, "Set item type: ID"},
                             {40002, "Set item type: normal"},
                             {0, ""},
                             {1085, "Remove selected items"},
                             {1022, "Play selected items next"},
                             {40006, "Prolong playing selected items"},
                             {0, ""},
                             {40003, "Sort list by filename"},
                             {40004, "Sort list by path + filename"},
                             {40005, "Randomize list"}};
    ASSERT_EQ(10, GetMenuItemCount(popup));
    for (int i = 0; i < 10; ++i) {
        UINT id = GetMenuItemID(popup, i);
        EXPECT_EQ(entries[i].id, id);
        // Cleared first so that a separator without text cannot pass or fail on the previous
        // entry's text.
        text[0] = 0;
        GetMenuStringA(popup, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(entries[i].text, text);
        UINT state = GetMenuState(popup, i, MF_BYPOSITION);
        if (!(state & MF_SEPARATOR)) {
            EXPECT_EQ(0u, state & (MF_GRAYED | MF_CHECKED | MF_DISABLED));
        }
    }
    // A loaded menu that belongs to no window has to be destroyed by its loader.
    DestroyMenu(menu);
}

TEST_F(EditorTest, RightClickOnEmptySpaceOpensTheMenuAndItsChoiceRuns) {
    addItems(inst, 0, {"C:\\z\\b.mp3", "C:\\a\\c.mp3", "C:\\a\\a.mp3"});
    openEditor();
    // Choose the second entry from the end, "Sort list by path + filename".
    std::thread chooser([this] {
        HWND menu = nullptr;
        for (int i = 0; i < 6000; ++i) {  // 60 s: this thread's menu loop waits for the keys
            // #32768 is the window class Windows uses for popup menus.
            menu = FindWindowA("#32768", nullptr);
            if (menu && IsWindowVisible(menu)) break;
            Sleep(10);
        }
        Sleep(100);
        // With nothing highlighted, the first Up goes to the last entry, the second to the one
        // above it, and Return chooses that.
        for (WPARAM key : {VK_UP, VK_UP, VK_RETURN}) {
            PostMessageA(menu, WM_KEYDOWN, key, 0);
            PostMessageA(menu, WM_KEYUP, key, 0xC0000000);
        }
    });
    NMITEMACTIVATE click = {};
    click.hdr = {view, 1028, (UINT)NM_RCLICK};
    // -1 means that the click hit no row.
    click.iItem = -1;
    // Does not return until the menu is closed, because the menu runs its own message loop inside
    // this call. That is why the keys come from a second thread.
    SendMessageA(dialog, WM_NOTIFY, 1028, (LPARAM)&click);
    chooser.join();
    // The menu posts the chosen command to the dialog.
    std::vector<std::string> sorted = {"a.mp3", "c.mp3", "b.mp3"};
    // By path, C:\\a\\a.mp3 and C:\\a\\c.mp3 come before C:\\z\\b.mp3. A sort by file name would
    // give a, b, c, so the result shows which entry ran.
    EXPECT_TRUE(pumpUntil([&] { return rowNames(view) == sorted; }));
}
