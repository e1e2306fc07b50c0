// The playlist view's selection as items: the items each row showed at the
// last rebuild are kept, so the selection follows them when the rotation or
// a command moves them, and a command acts on what the operator chose even
// before the rebuild that follows a queue change.
#pragma once
#include <windows.h>

#include "engine/instance.h"

struct ShownRows {
    Item* items;  // per row at the last rebuild; only compared, never read
    int32_t count;
};

// Kept in the dialog's DWLP_USER word from initialisation to WM_DESTROY.
void attachShownRows(HWND window);
void releaseShownRows(HWND window);
ShownRows* shownRowsOf(HWND window);

// The items of the selected rows in row order, as the rows showed them at
// the last rebuild, leaving out those no longer in a queue; *count is their
// number. Null with *count 0 when none; the caller releases it with free().
Item* collectSelectedItems(const PluginInstance* inst, const ShownRows* shown, HWND view, int32_t* count);

// True when a row shown at the last rebuild would now show another item.
bool shownRowsChanged(const PluginInstance* inst, const ShownRows* shown);

// After rowMap was rebuilt: gives the view its new row count, keeps the
// selection and the focus on the items they were on, and remembers the rows.
void showRowsKeepingSelection(PluginInstance* inst, HWND view, ShownRows* shown);
