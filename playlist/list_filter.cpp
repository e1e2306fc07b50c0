/*
 * Splits the filter text into words, prepares each as a needle once, then tests every item of both
 * queues and records the matches in rowMap. An unclosed quote yields no words, so it turns the
 * filter off just as empty text does.
 */
#include "playlist/list_filter.h"

#include <cstdlib>

#include "playlist/filter_words.h"
#include "playlist/word_search.h"

static bool containsAll(const char* path, const WordNeedle* needles, int32_t n) {
    for (int32_t w = 0; w < n; ++w)
        if (!pathContains(path, &needles[w])) return false;
    return true;
}

// Sized once for every item, then cut to the rows kept: no regrowth per row.
static void fillRowMap(PluginInstance* inst, const WordNeedle* needles, int32_t wordCount) {
    int32_t total = count(&inst->queues[0]) + count(&inst->queues[1]);
    // Sizes are in bytes, 4 for each 32-bit row number.
    if (!resize(&inst->rowMap, total * 4)) {
        resize(&inst->rowMap, 0);
        return;
    }
    int32_t* rows = static_cast<int32_t*>(inst->rowMap.data);
    int32_t kept = 0;
    // Runs on across both queues: with 3 items in the first, index 1 of the second is row 4. It
    // also counts items that do not match.
    int32_t global = 0;
    for (int q = 0; q < 2; ++q) {
        Item* e = entries(&inst->queues[q]);
        int32_t n = count(&inst->queues[q]);
        for (int32_t i = 0; i < n; ++i, ++global)
            if (containsAll(e[i], needles, wordCount)) rows[kept++] = global;
    }
    resize(&inst->rowMap, kept * 4);
}

void rebuildRowMap(PluginInstance* inst, const char* filterText) {
    FilterWords fw = {0, 0, nullptr};
    splitWords(&fw, filterText);
    if (fw.wordCount < 1) {
        inst->rowMapActive = 0;
        clearWords(&fw);
        return;
    }
    WordNeedle* needles = static_cast<WordNeedle*>(std::malloc(sizeof(WordNeedle) * static_cast<size_t>(fw.wordCount)));
    if (needles) {
        for (int32_t w = 0; w < fw.wordCount; ++w) prepareNeedle(&needles[w], fw.words[w]);
        fillRowMap(inst, needles, fw.wordCount);
        std::free(needles);
    } else {
        resize(&inst->rowMap, 0);
    }
    inst->rowMapActive = 1;
    clearWords(&fw);
}
