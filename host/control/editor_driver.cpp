/*
 * Works the editor dialog by sending it and its controls the window messages that a user's actions
 * would cause. Everything goes through SendMessage or a dialog call that waits, so the dialog has
 * handled an action by the time the function returns, and a caller may read the result right
 * after. Controls are found by their dialog id on each call; no handle or state is kept.
 */
#include "host/control/editor_driver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "editor/resource_ids.h"

void clickEditorButton(HWND editor, int id) {
    SendMessageA(editor, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(editor, id));
}

// A zero high word and a zero lParam mark the command as a menu's, not a control's notification.
void runEditorMenuCommand(HWND editor, int id) { SendMessageA(editor, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void selectEditorRows(HWND editor, const std::vector<int32_t>& rows) {
    HWND list = GetDlgItem(editor, IDC_PLAYLIST);
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    // Row -1 means all rows to the list. This must come before the loop, or it would clear the
    // rows just selected; stateMask keeps focus and other state bits as they are.
    SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&item);
    item.state = LVIS_SELECTED;
    for (int32_t row : rows) SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

int32_t editorRowCount(HWND editor) {
    return int32_t(SendMessageA(GetDlgItem(editor, IDC_PLAYLIST), LVM_GETITEMCOUNT, 0, 0));
}

// The buffer starts empty, so a row the list does not have reads as ""; a longer text is cut at
// 1023 bytes.
std::string editorRowName(HWND editor, int32_t row) {
    char text[1024] = "";
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(GetDlgItem(editor, IDC_PLAYLIST), LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
    return text;
}

void typeIntoEditor(HWND editor, int id, const std::string& text) { SetDlgItemTextA(editor, id, text.c_str()); }

std::string editorText(HWND editor, int id) {
    char text[1024] = "";
    GetDlgItemTextA(editor, id, text, sizeof text);
    return text;
}

bool setEditorCheckbox(HWND editor, int id, bool checked) {
    HWND box = GetDlgItem(editor, id);
    bool now = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (now == checked) return false;
    // An auto checkbox turns itself, then tells the dialog.
    SendMessageA(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // BM_SETCHECK alone notifies nobody. This message goes to the dialog, not the box, so the box
    // does not turn a second time.
    clickEditorButton(editor, id);
    return true;
}

bool dropOntoEditor(HWND editor, const std::vector<std::string>& paths) {
    // The layout is the header, each path with its null, then one more null to end the list:
    // "a.mp3" and "b" take 6 + 2 + 1 bytes after the header. GHND zero-fills the block, which
    // supplies that last null and leaves fWide at 0, marking the paths as ANSI text.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths) bytes += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    if (!memory) return false;
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    char* at = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& p : paths) {
        std::memcpy(at, p.c_str(), p.size() + 1);
        at += p.size() + 1;
    }
    GlobalUnlock(memory);
    // The dialog releases the drop with DragFinish, as every drop target does.
    SendMessageA(editor, WM_DROPFILES, (WPARAM)memory, 0);
    return true;
}
