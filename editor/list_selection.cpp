#include "editor/list_selection.h"

#include <commctrl.h>

#include <cstdlib>

#include "engine/item_table.h"

static void appendRowItem(const PluginInstance* inst, int32_t row, Item* items, int32_t* count) {
    Item path = nullptr;
    int32_t queue = 0, index = 0;
    rowToItem(inst, row, &path, &queue, &index);
    if (path) items[(*count)++] = path;
}

Item* collectSelectedItems(const PluginInstance* inst, HWND view, int32_t* count) {
    *count = 0;
    int32_t rows = rowCount(inst);
    // The view keeps the row count of the last rebuild, which may differ
    // from rowCount when the queues changed since; rows past it give no item.
    int32_t viewRows = (int32_t)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
    int32_t left = (int32_t)SendMessageA(view, LVM_GETSELECTEDCOUNT, 0, 0);
    if (left > viewRows) left = viewRows;
    int32_t wanted = left < rows ? left : rows;
    if (wanted <= 0) return nullptr;
    Item* items = static_cast<Item*>(std::malloc(sizeof(Item) * wanted));
    if (!items) return nullptr;
    // Walk selected rows only; once as many are left as there are view rows
    // to the end, those rows are all selected and need no further message.
    int32_t row = -1;
    while (left > 0 && *count < wanted) {
        row = (int32_t)SendMessageA(view, LVM_GETNEXTITEM, row, LVNI_SELECTED);
        if (row < 0 || row >= rows) break;
        if (viewRows - row == left) {
            for (; row < rows && *count < wanted; ++row) appendRowItem(inst, row, items, count);
            break;
        }
        appendRowItem(inst, row, items, count);
        --left;
    }
    if (*count == 0) {
        std::free(items);
        return nullptr;
    }
    return items;
}

static void setRowSelected(HWND view, int32_t row, bool selected) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = selected ? LVIS_SELECTED : 0;
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)row, reinterpret_cast<LPARAM>(&state));
}

void reselectItems(const PluginInstance* inst, HWND view, const Item* items, int32_t count) {
    int32_t rows = rowCount(inst);
    ItemTable set = {nullptr, nullptr, 0};
    uint8_t* wanted = rows > 0 ? static_cast<uint8_t*>(std::malloc(rows)) : nullptr;
    if (!wanted || !initItemTable(&set, count)) {
        releaseItemTable(&set);
        std::free(wanted);
        setRowSelected(view, -1, false);
        return;
    }
    for (int32_t i = 0; i < count; ++i) insertFirst(&set, items[i], i);
    int32_t selected = 0;
    for (int32_t row = 0; row < rows; ++row) {
        Item path = nullptr;
        int32_t queue = 0, index = 0;
        rowToItem(inst, row, &path, &queue, &index);
        wanted[row] = lookupItem(&set, path) >= 0;
        selected += wanted[row];
    }
    releaseItemTable(&set);
    // One message for the whole view, then one per row of the smaller side.
    bool mostly = selected > rows / 2;
    setRowSelected(view, -1, mostly);
    for (int32_t row = 0; row < rows; ++row)
        if ((bool)wanted[row] != mostly) setRowSelected(view, row, !mostly);
    std::free(wanted);
}
