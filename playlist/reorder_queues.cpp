#include <cstdlib>

#include "engine/scheduler.h"
#include "playlist/ordering.h"

static int drawFromRuntime() { return std::rand(); }

static void destroyIfAny(MediaSource* s) {
    if (s) s->destroy();
}

// What the scheduler prepared under the old order no longer holds. The
// sources leave their fields under switchLock and are destroyed after it,
// since freeing a host's source can take longer than an audio block.
static void withdrawPrepared(PluginInstance* inst) {
    MediaSource* retired;
    MediaSource* pending;
    {
        LockGuard hold(&inst->switchLock);
        retired = takeRetired(inst);
        pending = inst->pendingSource.exchange(nullptr);
        inst->currentQueue.store(-1);  // the playing item is no longer any queue's first
    }
    destroyIfAny(retired);
    destroyIfAny(pending);
}

void reorderQueues(PluginInstance* inst, Reorder how) {
    withdrawPrepared(inst);
    for (PlayQueue& q : inst->queues) {
        if (how == Reorder::Shuffle) shuffleQueue(&q, drawFromRuntime, static_cast<uint32_t>(RAND_MAX) + 1u);
        else sortQueue(&q, how);
    }
    if (WindowHandle w = inst->editorWindow.load()) sendWindowMessage(w, MSG_REFRESH_LIST);
    schedulerStep(inst, true);
}

void clearPlaylist(PluginInstance* inst) {
    clear(&inst->queues[0], true);
    clear(&inst->queues[1], true);
    MediaSource* finished;
    MediaSource* pending;
    MediaSource* current;
    {
        LockGuard hold(&inst->renderLock);
        finished = inst->finishedSource.exchange(nullptr);
        pending = inst->pendingSource.exchange(nullptr);
        current = inst->currentSource.exchange(nullptr);
    }
    // Destroyed outside the lock so the audio thread never waits for it.
    destroyIfAny(finished);
    destroyIfAny(pending);
    destroyIfAny(current);
    if (WindowHandle w = inst->editorWindow.load()) sendWindowMessage(w, MSG_REFRESH_LIST);
}
