#include "editor/list_selection.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "engine/item_table.h"
#include "engine/selection_index.h"

void attachShownRows(HWND window) {
    ShownRows* shown = static_cast<ShownRows*>(std::calloc(1, sizeof(ShownRows)));
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(shown));
}

void releaseShownRows(HWND window) {
    ShownRows* shown = shownRowsOf(window);
    SetWindowLongPtrA(window, DWLP_USER, 0);
    if (!shown) return;
    std::free(shown->items);
    std::free(shown);
}

ShownRows* shownRowsOf(HWND window) { return reinterpret_cast<ShownRows*>(GetWindowLongPtrA(window, DWLP_USER)); }

static Item liveRowItem(const PluginInstance* inst, int32_t row) {
    Item path = nullptr;
    int32_t queue = 0, index = 0;
    rowToItem(inst, row, &path, &queue, &index);
    return path;
}

// Per row of the view (at most `rows`): 1 when selected. Walks selected rows
// only; once as many are left as there are rows to the end, those rows are
// all selected and need no further message. Null when none is selected.
static uint8_t* readSelectedRows(HWND view, int32_t rows) {
    int32_t viewRows = (int32_t)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
    int32_t left = (int32_t)SendMessageA(view, LVM_GETSELECTEDCOUNT, 0, 0);
    if (left > viewRows) left = viewRows;
    if (left <= 0 || rows <= 0) return nullptr;
    uint8_t* selected = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rows), 1));
    if (!selected) return nullptr;
    for (int32_t row = -1; left > 0;) {
        row = (int32_t)SendMessageA(view, LVM_GETNEXTITEM, row, LVNI_SELECTED);
        if (row < 0 || row >= rows) break;
        if (viewRows - row == left) {
            std::memset(selected + row, 1, static_cast<size_t>(rows - row));
            break;
        }
        selected[row] = 1;
        --left;
    }
    return selected;
}

// Keeps the items still in a queue, in their order; returns how many.
static int32_t keepQueuedItems(const PluginInstance* inst, Item* items, int32_t n) {
    ItemTable set = {};
    uint8_t* queued = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n), 1));
    if (!queued || !initItemTable(&set, n)) {
        releaseItemTable(&set);
        std::free(queued);
        return 0;
    }
    for (int32_t j = 0; j < n; ++j) insertFirst(&set, items[j], j);
    for (const PlayQueue& q : inst->queues) {
        PlayQueue* queue = const_cast<PlayQueue*>(&q);
        const Item* e = entries(queue);
        for (int32_t i = 0; i < count(queue); ++i) {
            int32_t j = lookupItem(&set, e[i]);
            if (j >= 0) queued[j] = 1;
        }
    }
    releaseItemTable(&set);
    int32_t kept = 0;
    for (int32_t j = 0; j < n; ++j)
        if (queued[j]) items[kept++] = items[j];
    std::free(queued);
    return kept;
}

Item* collectSelectedItems(const PluginInstance* inst, const ShownRows* shown, HWND view, int32_t* count) {
    *count = 0;
    if (!shown) return nullptr;
    uint8_t* selected = readSelectedRows(view, shown->count);
    if (!selected) return nullptr;
    int32_t n = 0;
    for (int32_t r = 0; r < shown->count; ++r) n += selected[r] && shown->items[r];
    Item* items = n > 0 ? static_cast<Item*>(std::malloc(sizeof(Item) * static_cast<size_t>(n))) : nullptr;
    if (items)
        for (int32_t r = 0; r < shown->count; ++r)
            if (selected[r] && shown->items[r]) items[(*count)++] = shown->items[r];
    std::free(selected);
    if (items) *count = keepQueuedItems(inst, items, *count);
    if (*count == 0) {
        std::free(items);
        return nullptr;
    }
    return items;
}

// Rows added at the end change no row the operator sees; they come with
// the next rebuild.
bool shownRowsChanged(const PluginInstance* inst, const ShownRows* shown) {
    if (!shown || rowCount(inst) < shown->count) return true;
    for (int32_t r = 0; r < shown->count; ++r)
        if (liveRowItem(inst, r) != shown->items[r]) return true;
    return false;
}

static void setRowState(HWND view, int32_t row, UINT mask, UINT state) {
    LVITEMA item = {};
    item.stateMask = mask;
    item.state = state;
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)row, reinterpret_cast<LPARAM>(&item));
}

static void setRowSelected(HWND view, int32_t row, bool selected) {
    setRowState(view, row, LVIS_SELECTED, selected ? LVIS_SELECTED : 0);
}

static int32_t changedRows(const uint8_t* had, const uint8_t* wanted, int32_t rows) {
    int32_t changed = 0;
    for (int32_t r = 0; r < rows; ++r) changed += (had && had[r]) != (wanted && wanted[r]);
    return changed;
}

// Brings the view from `had` (its state per row, null for none) to `wanted`
// with as few messages as it takes: one per changed row, or one for the
// whole view and one per row of the smaller side.
static void applySelection(HWND view, const uint8_t* had, const uint8_t* wanted, int32_t rows, int32_t chosen) {
    int32_t changed = changedRows(had, wanted, rows);
    bool mostly = chosen > rows / 2;
    int32_t minority = mostly ? rows - chosen : chosen;
    bool rowByRow = changed <= minority + 1;
    int32_t messages = rowByRow ? changed : minority + 1;
    // Each change repaints its row; past a few hundred, one repaint of the
    // whole view afterwards costs less.
    bool quiet = messages > 256;
    if (quiet) SendMessageA(view, WM_SETREDRAW, FALSE, 0);
    if (rowByRow) {
        for (int32_t r = 0; r < rows; ++r) {
            bool want = wanted && wanted[r];
            if ((had && had[r]) != want) setRowSelected(view, r, want);
        }
    } else {
        setRowSelected(view, -1, mostly);
        for (int32_t r = 0; r < rows; ++r)
            if ((wanted && wanted[r]) != mostly) setRowSelected(view, r, !mostly);
    }
    if (quiet) SendMessageA(view, WM_SETREDRAW, TRUE, 0);
}

static int32_t rowShowing(const ShownRows* shown, Item item) {
    if (!item) return -1;
    for (int32_t r = 0; r < shown->count; ++r)
        if (shown->items[r] == item) return r;
    return -1;
}

void showRowsKeepingSelection(PluginInstance* inst, HWND view, ShownRows* shown) {
    int32_t rows = rowCount(inst);
    Item* items = static_cast<Item*>(std::malloc(sizeof(Item) * (static_cast<size_t>(rows) + 1)));
    uint8_t* wanted = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rows) + 1, 1));
    uint8_t* had = readSelectedRows(view, shown->count);
    int32_t focusRow = (int32_t)SendMessageA(view, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED);
    Item focused = focusRow >= 0 && focusRow < shown->count ? shown->items[focusRow] : nullptr;
    int32_t chosen = 0;
    if (items && wanted) {
        for (int32_t r = 0; r < rows; ++r) items[r] = liveRowItem(inst, r);
        chosen = had ? carrySelection(shown->items, had, shown->count, items, rows, wanted) : 0;
    }
    if (!items || !wanted || chosen < 0) {
        // Out of memory: show the rows with nothing selected rather than
        // a selection that may cover other items.
        std::free(items);
        items = nullptr;
        rows = 0;
        chosen = 0;
        std::free(wanted);
        wanted = nullptr;
        setRowSelected(view, -1, false);
        std::free(had);
        had = nullptr;
    }
    SendMessageA(view, LVM_SETITEMCOUNT, rows, 0);
    // The view keeps the states of the rows that remain; anything else it
    // did with them is set right by starting from nothing.
    int32_t kept = 0;
    for (int32_t r = 0; had && r < shown->count && r < rows; ++r) kept += had[r];
    if (had && (int32_t)SendMessageA(view, LVM_GETSELECTEDCOUNT, 0, 0) != kept) {
        setRowSelected(view, -1, false);
        std::free(had);
        had = nullptr;
    }
    if (had && shown->count < rows) {  // the state of rows past the old end is "not selected"
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(had, static_cast<size_t>(rows)));
        if (grown) std::memset(grown + shown->count, 0, static_cast<size_t>(rows - shown->count));
        else setRowSelected(view, -1, false), std::free(had);
        had = grown;
    }
    applySelection(view, had, wanted, rows, chosen);
    std::free(shown->items);
    shown->items = items;
    shown->count = rows;
    int32_t newFocus = rowShowing(shown, focused);
    if (newFocus >= 0) {
        setRowState(view, newFocus, LVIS_FOCUSED, LVIS_FOCUSED);
        SendMessageA(view, LVM_SETSELECTIONMARK, 0, newFocus);
    }
    std::free(had);
    std::free(wanted);
}
