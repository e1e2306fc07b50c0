// The owner-data playlist view: columns, rebuild with the filter, row texts,
// the bold current row, double and right click.
#include <windows.h>
#include <commctrl.h>

#include "editor/current_row.h"
#include "editor/editor_window.h"
#include "editor/list_selection.h"
#include "editor/path_text.h"
#include "editor/resource_ids.h"
#include "playlist/list_filter.h"

// One column of the view. The text function must accept a null path, because cellText passes one
// for a row that no longer resolves to an item.
struct RowColumn {
    const char* header;
    int fixedWidth;  // 0: the view's client width less 54
    const char* (*text)(Item path, int32_t queue);
};

static const char* fileNameText(Item path, int32_t) { return path ? fileNameOf(path) : ""; }
static const char* typeText(Item, int32_t queue) { return queue == 1 ? "ID" : ""; }

static const RowColumn rowColumns[] = {
    {"Filename", 0, fileNameText},
    {"Type", 50, typeText},
};
// Both the column insertion and cellText's range check use this count, so a new entry in
// rowColumns needs no other change here.
constexpr int kColumnCount = sizeof rowColumns / sizeof rowColumns[0];

void insertPlaylistColumns(HWND window) {
    HWND view = GetDlgItem(window, IDC_PLAYLIST);
    RECT client;
    GetClientRect(view, &client);
    for (int i = 0; i < kColumnCount; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_WIDTH | LVCF_TEXT;
        // The 54 covers the 50 wide Type column and 4 spare: a client width of 400 gives 346 + 50
        // = 396, which fits without horizontal scrolling.
        column.cx = rowColumns[i].fixedWidth ? rowColumns[i].fixedWidth : client.right - 54;
        column.pszText = const_cast<char*>(rowColumns[i].header);
        SendMessageA(view, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

// The row map has to be rebuilt first, since rowCount and each later text request read through it.
// The view then gets its new count, and only after that are the visible rows redrawn.
void rebuildPlaylistView(PluginInstance* inst, HWND window) {
    char filter[1024];
    GetDlgItemTextA(window, IDC_FILTER, filter, sizeof filter);
    rebuildRowMap(inst, filter);
    HWND view = GetDlgItem(window, IDC_PLAYLIST);
    int32_t n = rowCount(inst);
    if (ShownRows* shown = shownRowsOf(window)) showRowsKeepingSelection(inst, view, shown);
    else SendMessageA(view, LVM_SETITEMCOUNT, n, 0);
    // Rows off screen are asked for their texts when they scroll in, so
    // redrawing the visible ones is enough and keeps long lists fast.
    int32_t first = (int32_t)SendMessageA(view, LVM_GETTOPINDEX, 0, 0);
    // The page count covers fully visible rows only, so first + count also takes in a partly
    // visible one: first 10 with 20 per page gives 30. An empty list makes last -1, and nothing is
    // redrawn.
    int32_t last = first + (int32_t)SendMessageA(view, LVM_GETCOUNTPERPAGE, 0, 0);
    if (last > n - 1) last = n - 1;
    if (first <= last) SendMessageA(view, LVM_REDRAWITEMS, first, last);
}

// Each call starts the 150 ms wait afresh, so the list is rebuilt after typing pauses and not for
// each letter.
void restartFilterTimer(HWND window) {
    KillTimer(window, TIMER_FILTER);
    SetTimer(window, TIMER_FILTER, 150, nullptr);
}

void handleFilterTimer(HWND window) {
    KillTimer(window, TIMER_FILTER);  // fires once per pause in typing
    SendMessageA(window, MSG_REFRESH_LIST, 0, 0);
}

// The text of one cell, or null for a column we do not have.
static const char* cellText(PluginInstance* inst, int32_t row, int32_t column) {
    // rowToItem leaves these untouched when the row has no item, so the initial values are then
    // the answer: an empty name and, with queue 0, an empty type.
    Item path = nullptr;
    int32_t queue = 0, index = 0;
    rowToItem(inst, row, &path, &queue, &index);
    if (column < 0 || column >= kColumnCount) return nullptr;
    return rowColumns[column].text(path, queue);
}

// The text is copied into the control's own buffer, so no pointer into a queue item is left
// behind. The buffer is emptied first, which makes an unknown column show blank.
static void answerTextRequestA(PluginInstance* inst, LVITEMA* item) {
    if (!(item->mask & LVIF_TEXT) || item->iItem < 0 || item->iItem >= rowCount(inst)) return;
    if (!item->pszText || item->cchTextMax <= 0) return;
    item->pszText[0] = 0;
    if (const char* text = cellText(inst, item->iItem, item->iSubItem)) lstrcpynA(item->pszText, text, item->cchTextMax);
}

static void answerTextRequestW(PluginInstance* inst, LVITEMW* item) {
    if (!(item->mask & LVIF_TEXT) || item->iItem < 0 || item->iItem >= rowCount(inst)) return;
    if (!item->pszText || item->cchTextMax <= 0) return;
    item->pszText[0] = 0;
    const char* text = cellText(inst, item->iItem, item->iSubItem);
    // The -1 converts the terminator as well. A text that does not fit returns 0 and may leave the
    // buffer unterminated, so the last character is set by hand.
    if (text && !MultiByteToWideChar(CP_ACP, 0, text, -1, item->pszText, item->cchTextMax))
        item->pszText[item->cchTextMax - 1] = 0;  // cut at the buffer's end
}

// Custom draw comes in stages: the item stage is sent only if the first stage asks for it.
// CDRF_NEWFONT tells the control that a different font was selected for this row.
static LRESULT customDrawReply(PluginInstance* inst, NMLVCUSTOMDRAW* draw) {
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    if (!isCurrentRow(inst, (int32_t)draw->nmcd.dwItemSpec)) return CDRF_DODEFAULT;
    HFONT bold = currentItemFontFor(draw->nmcd.hdc);
    if (!bold) return CDRF_DODEFAULT;
    SelectObject(draw->nmcd.hdc, bold);
    return CDRF_NEWFONT;
}

static void showContextMenu(HWND window) {
    HMENU menu = LoadMenuA(moduleHandle, MAKEINTRESOURCEA(IDM_LISTVIEW_CONTEXT));
    if (!menu) return;
    POINT at;
    GetCursorPos(&at);
    // TrackPopupMenu needs a popup, so the loaded menu's first submenu is shown. The choice
    // reaches the window as WM_COMMAND, and destroying the menu frees the submenu too.
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    DestroyMenu(menu);
}

INT_PTR handlePlaylistNotify(PluginInstance* inst, HWND window, const NMHDR* header) {
    if (!header || header->idFrom != IDC_PLAYLIST) return FALSE;
    switch (header->code) {
    case LVN_GETDISPINFOA:
        answerTextRequestA(inst, &((NMLVDISPINFOA*)header)->item);
        return FALSE;
    case LVN_GETDISPINFOW:
        answerTextRequestW(inst, &((NMLVDISPINFOW*)header)->item);
        return FALSE;
    case NM_CUSTOMDRAW:
        // A dialog procedure cannot return this result directly: it goes into DWLP_MSGRESULT, and
        // TRUE tells the dialog manager to use it.
        SetWindowLongPtrA(window, DWLP_MSGRESULT, customDrawReply(inst, (NMLVCUSTOMDRAW*)header));
        return TRUE;
    case NM_DBLCLK:
        SendMessageA(window, WM_COMMAND, CMD_PLAY_NEXT, 0);
        return FALSE;
    case NM_RCLICK:
        showContextMenu(window);
        return FALSE;
    default:
        return FALSE;
    }
}
