/*
 * Matches a view row against the playing item's place in its queue, and builds a bold copy of a
 * drawing context's font that later calls share.
 */
#include "editor/current_row.h"

#include <cstring>

bool isCurrentRow(const PluginInstance* inst, int32_t row) {
    Item path = nullptr;
    int32_t queue = 0, index = 0;
    rowToItem(inst, row, &path, &queue, &index);
    // With three entries in use, index 2 matches.
    return path && queue == inst->currentQueue.load() && index == inUseCount(inst, queue) - 1;
}

static HFONT currentItemFont;  // shared by every editor window, never freed

HFONT currentItemFontFor(HDC dc) {
    if (currentItemFont) return currentItemFont;
    TEXTMETRICA metrics;
    if (!GetTextMetricsA(dc, &metrics)) return nullptr;
    LOGFONTA font;
    std::memset(&font, 0, sizeof font);
    // A positive height means cell height, the same measure as tmHeight.
    font.lfHeight = metrics.tmHeight;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(font.lfFaceName, "MS Shell Dlg");
    // Replaces the preset face name, which remains only as the fallback.
    GetTextFaceA(dc, LF_FACESIZE, font.lfFaceName);
    currentItemFont = CreateFontIndirectA(&font);
    return currentItemFont;
}
