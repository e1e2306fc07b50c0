/*
 * Builds and destroys a plug-in instance and maps list rows to queue items. Rows run through queue
 * 0 and then queue 1 as one index, or through rowMap's entries while rowMapActive is set.
 * uiRefresh holds a single pending request, which the editor's status refresh takes.
 */
#include "engine/instance.h"

#include <cstdlib>
#include <cstring>
#include <new>

PluginInstance* instanceOf(AEffect* effect) {
    return effect ? static_cast<PluginInstance*>(effect->user) : nullptr;
}

// The memory must come from malloc, because destroyInstance ends with std::free.
void initInstance(PluginInstance* inst) {
    new (inst) PluginInstance;  // atomics need construction; every field set below
    initQueue(&inst->queues[0]);
    initQueue(&inst->queues[1]);
    inst->uiRefresh = kRefreshNone;
    inst->secondsSinceId = 100000000.0;  // the first pick takes an ID item when there is one
    inst->forcedQueue = -1;
    inst->currentQueue = -1;
    inst->pendingQueue = -1;
    inst->finishedQueue = -1;
    inst->pendingSource = nullptr;
    inst->currentSource = nullptr;
    inst->finishedSource = nullptr;
    inst->position = 0.0;
    inst->nearEnd = 0;
    initGrowBuffer(&inst->chunkBuffer);
    inst->chunkReadPos = 0;
    initGrowBuffer(&inst->renderBuffer);
    std::memset(inst->lastStreamTitle, 0, sizeof inst->lastStreamTitle);
    inst->acceptChunks = 1;
    inst->seekHeld = 0;
    initGrowBuffer(&inst->rowMap);
    inst->rowMapActive = 0;
    inst->editorWindow = nullptr;
    inst->sampleRate = 44100.0;
    std::memset(&inst->effect, 0, sizeof inst->effect);
    for (auto& v : inst->paramValues) v = 0.0;
    lockInit(&inst->renderLock);
    lockInit(&inst->switchLock);
}

static void destroySource(std::atomic<MediaSource*>* field) {
    // The exchange leaves null behind, so the same field cannot have its source destroyed twice.
    MediaSource* s = field->exchange(nullptr);
    if (s) s->destroy();
}

// The editor window goes first, since its handlers use the queues, row map and locks released
// below. The destructor is called by hand to match the placement new.
void destroyInstance(PluginInstance* inst) {
    if (WindowHandle w = inst->editorWindow.load()) destroyEditorWindow(w);
    destroySource(&inst->currentSource);
    destroySource(&inst->pendingSource);
    destroySource(&inst->finishedSource);
    clear(&inst->queues[0], true);
    clear(&inst->queues[1], true);
    lockDelete(&inst->switchLock);
    lockDelete(&inst->renderLock);
    releaseGrowBuffer(&inst->rowMap);
    releaseGrowBuffer(&inst->renderBuffer);
    releaseGrowBuffer(&inst->chunkBuffer);
    inst->~PluginInstance();
    std::free(inst);
}

// Ranges from 0 to 2. When the finished and the current item both came from q it is 2, and
// playingName looks for the current one at index 1.
int32_t inUseCount(const PluginInstance* inst, int32_t q) {
    int32_t n = 0;
    if (inst->finishedSource.load() && inst->finishedQueue.load() == q) ++n;
    if (inst->currentSource.load() && inst->currentQueue.load() == q) ++n;
    return n;
}

int32_t rowCount(const PluginInstance* inst) {
    if (inst->rowMapActive) return inst->rowMap.usedBytes / 4;
    return count(&inst->queues[0]) + count(&inst->queues[1]);
}

// Writes the outputs only on success, so callers must preset them. With 3 items in queue 0 and no
// row map, row 4 is queue 1, index 1.
void rowToItem(const PluginInstance* inst, int32_t row, Item* path, int32_t* queue, int32_t* index) {
    if (row < 0) return;
    int32_t g = row;
    if (inst->rowMapActive) {
        if (row >= inst->rowMap.usedBytes / 4) return;
        g = static_cast<const int32_t*>(inst->rowMap.data)[row];
    }
    int32_t c0 = count(&inst->queues[0]);
    int32_t q = g < c0 ? 0 : 1;
    int32_t i = g < c0 ? g : g - c0;
    Item item = get(&inst->queues[q], i);
    if (g < 0 || !item) return;
    *path = item;
    *queue = q;
    *index = i;
}

// refreshStatus empties uiRefresh with an atomic exchange and takes no lock itself, so the status
// case needs a compare-and-exchange even under renderLock.
void requestRefresh(PluginInstance* inst, int32_t value) {
    LockGuard hold(&inst->renderLock);
    if (value != kRefreshStatus) {
        inst->uiRefresh = value;
        return;
    }
    // A status request must not hide a pending item switch: the editor
    // rebuilds its list only for the switch.
    int32_t none = kRefreshNone;
    inst->uiRefresh.compare_exchange_strong(none, kRefreshStatus);
}
