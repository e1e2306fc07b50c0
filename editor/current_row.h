// Which row of the playlist view shows the item that is playing.
#pragma once
#include <windows.h>

#include "engine/instance.h"

// The row's item stands at the playing item's place in its queue: the last
// of the queue's in-use entries, in the queue the render plays from.
bool isCurrentRow(const PluginInstance* inst, int32_t row);

// The list's font in bold, made once from a drawing context and kept for the
// life of the process; null when it cannot be made (try again next time).
HFONT currentItemFontFor(HDC dc);
