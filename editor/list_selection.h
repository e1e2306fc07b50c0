// Reading and restoring the playlist view's selection as items, with few
// window messages even when 100,000 rows are selected.
#pragma once
#include <windows.h>

#include "engine/instance.h"

// The items of the selected rows in row order (rows that map to no item are
// left out); *count is their number. Null with *count 0 when none; the
// caller releases the array with free().
Item* collectSelectedItems(const PluginInstance* inst, HWND view, int32_t* count);

// Selects exactly the rows that show one of the items, all others not.
void reselectItems(const PluginInstance* inst, HWND view, const Item* items, int32_t count);
