// Opening the editor: the dialog's controls in template order, the values
// shown on a new instance, closing and reopening.
#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "host/gui/fader.h"
#include "tests/gui/editor_fixture.h"

namespace {

// One expected child window of the dialog. The styles hold the bits that have to be present, so
// bits the window has beyond them do not fail the check.
struct ControlCase {
    // The dialog's unnumbered controls carry -1 here, so an id does not identify a row; its place
    // in the table does.
    int id;
    const char* className;
    const char* text;
    // Dialog units as in the template, not pixels; dialogUnits() converts them for the running
    // dialog's font.
    int x, y, w, h;
    DWORD styles;  // must all be set
};

// The order matters: the test walks the dialog's children from first to last and pairs them with
// these rows by position. A control added in the middle of the template needs its row at the same
// place here, or every later row is compared with the wrong window.
const ControlCase kControls[] = {
    {1019, "Edit", "", 5, 30, 105, 13, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {1074, "ZELMORhfader", "", 114, 30, 147, 14, WS_TABSTOP},
    {-1, "Static", "Current:", 6, 16, 26, 8, WS_GROUP},
    {1029, "Edit", "", 33, 14, 208, 14, WS_BORDER | ES_READONLY | ES_AUTOHSCROLL},
    {1028, "SysListView32", "List1", 5, 47, 305, 267, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_NOSORTHEADER},
    {1026, "Button", "Play", 314, 11, 31, 8, WS_TABSTOP | BS_AUTOCHECKBOX},
    {1027, "Button", "Update shoutcast titles (if bouncing to shoutcast)", 314, 25, 61, 32,
     WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE},
    {-1, "Static", "Crossfade (ms):", 315, 62, 49, 8, WS_GROUP | WS_DISABLED},
    {1030, "Edit", "10.0", 315, 72, 35, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_DISABLED},
    {-1, "Static", "ID interval (min):", 316, 88, 52, 8, WS_GROUP},
    {1031, "Edit", "10.0", 316, 99, 35, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {-1, "Static", "Random% (0-100):", 316, 115, 59, 8, WS_GROUP},
    {1032, "Edit", "50", 316, 126, 35, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {1021, "Button", "Skip current", 315, 143, 62, 14, WS_TABSTOP},
    {1015, "Button", "Add media...", 315, 250, 62, 14, WS_TABSTOP},
    {1016, "Button", "Add playlist...", 315, 267, 62, 14, WS_TABSTOP},
    {1018, "Button", "Export playlist...", 315, 283, 62, 14, WS_TABSTOP},
    {1017, "Button", "Clear playlist", 315, 299, 62, 14, WS_TABSTOP},
    {-1, "Button", "Sembrolinator", 0, 0, 381, 320, BS_GROUPBOX},
    {1033, "Edit", "", 243, 14, 68, 14, WS_BORDER | ES_READONLY | ES_AUTOHSCROLL},
    {1034, "Edit", "", 263, 30, 47, 14, WS_BORDER | ES_READONLY | ES_AUTOHSCROLL},
};

// Position and size in pixels, each converted on its own as the dialog
// manager does.
RECT dialogUnits(HWND dialog, int x, int y, int w, int h) {
    // The RECT serves as four separate numbers: right carries the width and bottom the height, not
    // edges. Converting edges would round differently. With a horizontal base unit of 6, x = 5
    // gives 7.5, rounded to 8, and w = 105 gives 157.5, rounded to 158, which puts the right edge
    // at 166; converting 5 + 105 = 110 at once gives 165.
    RECT r = {x, y, w, h};
    MapDialogRect(dialog, &r);
    return r;
}

}  // namespace

TEST_F(EditorTest, ControlsStandInTemplateOrderWithIdsClassesTextsPlacesAndStyles) {
    openEditor();
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const ControlCase& c : kControls) {
        // Controls without text are named by their class in a failure message.
        SCOPED_TRACE(c.text[0] ? c.text : c.className);
        // Has to stop the test: with fewer children than rows, the calls below would work on a
        // null window.
        ASSERT_NE(nullptr, child);
        // Ids in a template can be 16 bits wide, so -1 may come back as 65535; the cast to short
        // turns both forms into -1.
        EXPECT_EQ(c.id, (int)(short)GetDlgCtrlID(child));
        char className[64];
        GetClassNameA(child, className, sizeof className);
        EXPECT_STRCASEEQ(c.className, className);
        char text[128] = "";
        GetWindowTextA(child, text, sizeof text);
        EXPECT_STREQ(c.text, text);
        DWORD style = (DWORD)GetWindowLongA(child, GWL_STYLE);
        // An edit or list view turns its WS_BORDER into a client edge.
        if ((!std::strcmp(c.className, "Edit") || c.id == 1028) && (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) style |= WS_BORDER;
        // Both sides are masked with the wanted bits, so a missing style fails and an additional
        // one passes.
        EXPECT_EQ(c.styles | WS_CHILD | WS_VISIBLE, style & (c.styles | WS_CHILD | WS_VISIBLE));
        // A button's type is a number in the low bits, not a set of flags, so the mask above
        // cannot tell types apart: a group box (7) contains all the bits of an auto checkbox (3).
        // The whole type field is compared instead.
        if (!std::strcmp(c.className, "Button")) {
            EXPECT_EQ(c.styles & BS_TYPEMASK, style & BS_TYPEMASK);
        }
        RECT placed;
        GetWindowRect(child, &placed);
        // GetWindowRect answers in screen coordinates; the rectangle is mapped as two points into
        // the dialog's client area, where the template's coordinates start.
        MapWindowPoints(nullptr, dialog, (POINT*)&placed, 2);
        RECT wanted = dialogUnits(dialog, c.x, c.y, c.w, c.h);
        EXPECT_EQ(wanted.left, placed.left);
        EXPECT_EQ(wanted.top, placed.top);
        // wanted.right is a width, see dialogUnits(), so it is compared with the difference of the
        // placed edges.
        EXPECT_EQ(wanted.right, placed.right - placed.left);
        EXPECT_EQ(wanted.bottom, placed.bottom - placed.top);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // After the last row no child may be left, which catches a control that the table does not
    // know.
    EXPECT_EQ(nullptr, child);
}

TEST_F(EditorTest, DialogIsAVisibleChildThatAcceptsFilesAndLeavesTheFocus) {
    // Read before opening, so that the comparison at the end shows whether the editor took the
    // focus.
    HWND focus = GetFocus();
    openEditor();
    EXPECT_EQ(host, GetParent(dialog));
    DWORD style = (DWORD)GetWindowLongA(dialog, GWL_STYLE);
    // WS_CAPTION is in the mask but not in the expected value, so a dialog with a caption or
    // border fails.
    EXPECT_EQ((DWORD)(WS_CHILD | WS_VISIBLE | DS_CONTROL), style & (WS_CHILD | WS_VISIBLE | DS_CONTROL | WS_CAPTION));
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    RECT size = dialogUnits(dialog, 0, 0, 385, 322);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(size.right, client.right);
    EXPECT_EQ(size.bottom, client.bottom);
    EXPECT_EQ(focus, GetFocus());
    // Narrowing to DWORD first drops any sign extension of the upper half in a 64-bit program, so
    // the comparison depends on the low 32 bits alone.
    EXPECT_EQ((LONG_PTR)0xDEADF00B, (LONG_PTR)(DWORD)GetWindowLongPtrA(control(1019), GWLP_USERDATA));
    EXPECT_EQ(3, GetWindowLongA(control(1074), 0));
}

TEST_F(EditorTest, NewInstanceShowsDefaultsAndEveryItem) {
    addItems(inst, 0, {"C:\\a\\N1.mp3", "C:\\a\\N2.mp3"});
    addItems(inst, 1, {"C:\\a\\D1.mp3"});
    openEditor();
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, 1026));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, 1027));
    EXPECT_FALSE(IsWindowEnabled(control(1030)));
    EXPECT_EQ(3, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
    // Writing text into an edit raises the same change notification as typing does, so filling the
    // controls must not be taken for user input and passed to the host.
    EXPECT_EQ(0u, testHost.notices.size()) << "showing values is no change";
    EXPECT_EQ(0, inst->acceptChunks);
}

TEST_F(EditorTest, ListHasFilenameAndTypeColumns) {
    openEditor();
    RECT client;
    GetClientRect(view, &client);
    char header[32];
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    // The view copies the heading into this buffer; both requests share it, so the text is
    // compared before the next one overwrites it.
    column.pszText = header;
    column.cchTextMax = sizeof header;
    ASSERT_TRUE(SendMessageA(view, LVM_GETCOLUMNA, 0, (LPARAM)&column));
    EXPECT_STREQ("Filename", header);
    // With the 50 pixels of the second column this leaves 4 pixels of the client width free, so
    // the columns fit side by side.
    EXPECT_EQ(client.right - 54, column.cx);
    ASSERT_TRUE(SendMessageA(view, LVM_GETCOLUMNA, 1, (LPARAM)&column));
    EXPECT_STREQ("Type", header);
    EXPECT_EQ(50, column.cx);
    // Asking for a third column fails, which proves that there are exactly two.
    EXPECT_FALSE(SendMessageA(view, LVM_GETCOLUMNA, 2, (LPARAM)&column));
    EXPECT_EQ(0, SendMessageA(view, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

TEST_F(EditorTest, ReopeningStartsWithAnEmptyFilterAndReplacesAnOpenEditor) {
    addItems(inst, 0, {"C:\\rock\\one.mp3", "C:\\jazz\\two.mp3"});
    openEditor();
    SetDlgItemTextA(dialog, 1019, "rock");
    // Applies the filter at once, without waiting for the timer that follows typing.
    refreshList();
    EXPECT_EQ(1, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
    // Kept because openEditor() below puts the new window into dialog.
    HWND first = dialog;
    openEditor();  // a second effEditOpen replaces the first window
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ("", controlText(dialog, 1019));
    EXPECT_EQ(2, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
    closeEditor();
    EXPECT_EQ(nullptr, inst->editorWindow.load());
    openEditor();
    EXPECT_EQ(2, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
}

TEST_F(EditorTest, WithoutTheHostsFaderClassTheEditorDoesNotOpen) {
    // Windows refuses to unregister a class that still has windows, so this comes before any
    // editor is open. Without the class the dialog manager cannot create the fader, and the
    // creation of the whole dialog fails.
    ASSERT_TRUE(UnregisterClassA(FADER_WINDOW_CLASS, GetModuleHandleA(nullptr)));
    EXPECT_EQ(0, dispatch(effect, effEditOpen, 0, 0, host));
    EXPECT_EQ(nullptr, inst->editorWindow.load());
    // The class belongs to the process, not to this test: left unregistered, it would keep the
    // editor from opening in later tests. The checks before this line do not end the test, so it
    // is reached even when they fail.
    ASSERT_TRUE(registerFaderClass(GetModuleHandleA(nullptr)));
    openEditor();
}

TEST_F(EditorTest, StatusTimerRunsFromTheStartAndTheFilterTimerOnlyAfterTyping) {
    addItems(inst, 0, {"C:\\rock\\a.mp3", "C:\\jazz\\b.mp3"});
    openEditor();
    // KillTimer succeeds only for a timer that exists, so it serves as the probe here; a
    // successful probe also removes the timer.
    EXPECT_FALSE(KillTimer(dialog, 89)) << "no filter timer before a keystroke";
    ASSERT_TRUE(KillTimer(dialog, 90)) << "the status timer has id 90";
    // Puts back the status timer that the probe has just removed.
    SetTimer(dialog, 90, 250, nullptr);

    HWND edit = control(1019);
    SendMessageA(edit, WM_CHAR, 'r', 0);
    ASSERT_TRUE(KillTimer(dialog, 89)) << "typing starts the filter timer, id 89";
    pumpFor(300);
    // The probe killed the timer, so the \"r\" is in the edit but was never applied; applied, it
    // would leave just the path with \"rock\".
    EXPECT_EQ(2, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0)) << "its expiry is what refilters";
    // The next key starts the timer again, and this time it may expire: \"ro\" matches one of the
    // two paths.
    SendMessageA(edit, WM_CHAR, 'o', 0);
    ASSERT_TRUE(pumpUntil([&] { return SendMessageA(view, LVM_GETITEMCOUNT, 0, 0) == 1; }));
    EXPECT_FALSE(KillTimer(dialog, 89)) << "it fires once";

    SetDlgItemTextA(dialog, 1032, "7");  // a parameter edit starts no filter timer
    EXPECT_FALSE(KillTimer(dialog, 89));
}
