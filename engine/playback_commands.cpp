// The selection commands act as if each item were treated on its own, from
// the last selected to the first, with "adjust current" (the playing entry,
// at index 0 of currentQueue, is gone) and "adjust pending" (the prepared
// entry, at index inUseCount of pendingQueue, is gone). They get there in
// one pass: the items are located once, their index at their turn comes
// from a counter of entries taken before them, and each queue is rebuilt
// once at the end.
#include "engine/playback_commands.h"

#include <cstdlib>
#include <cstring>

#include "engine/scheduler.h"
#include "engine/selection_index.h"

bool isSelectionCommand(int32_t id) {
    return id == kCmdPlayNext || id == kCmdRemove || id == kCmdSetTypeId || id == kCmdSetTypeNormal ||
           id == kCmdProlong;
}

// The playback fields as the item-by-item rules change them.
struct PlayState {
    int32_t currentQueue;
    bool dropPending;
    bool hasCurrent;
    bool hasFinished;  // always false after the release step; kept for inUseCount
    int32_t finishedQueue;
    int32_t pendingQueue;
    bool hasPending;
};

static PlayState readPlayState(const PluginInstance* inst) {
    PlayState s;
    s.currentQueue = inst->currentQueue.load();
    s.dropPending = false;
    s.hasCurrent = inst->currentSource.load() != nullptr;
    s.hasFinished = inst->finishedSource.load() != nullptr;
    s.finishedQueue = inst->finishedQueue.load();
    s.pendingQueue = inst->pendingQueue.load();
    s.hasPending = inst->pendingSource.load() != nullptr;
    return s;
}

static int32_t inUse(const PlayState& s, int32_t q) {
    return (s.hasFinished && s.finishedQueue == q) + (s.hasCurrent && s.currentQueue == q);
}

static void adjustCurrent(PlayState* s, int32_t q, int32_t i) {
    if (i == 0 && q == s->currentQueue) s->currentQueue = -1;
}

static void adjustPending(PlayState* s, int32_t q, int32_t i) {
    if (s->hasPending && !s->dropPending && q == s->pendingQueue && i == inUse(*s, q)) s->dropPending = true;
}

// For the commands that take items out of their place (remove, set type,
// prolong): replays the two adjustments in processing order.
static bool replayTakeOuts(PlayState* s, const SelectionIndex* x, const PluginInstance* inst) {
    TakenCounter taken[2];
    bool ok0 = initTakenCounter(&taken[0], count(&inst->queues[0]));
    bool ok1 = initTakenCounter(&taken[1], count(&inst->queues[1]));
    if (ok0 && ok1) {
        for (int32_t j = x->selectedCount - 1; j >= 0; --j) {
            const FoundItem& f = x->found[j];
            if (f.queue < 0) continue;
            int32_t i = f.index - takenBefore(&taken[f.queue], f.index);  // index at this item's turn
            markTaken(&taken[f.queue], f.index);
            adjustCurrent(s, f.queue, i);
            adjustPending(s, f.queue, i);
        }
    }
    releaseTakenCounter(&taken[0]);
    releaseTakenCounter(&taken[1]);
    return ok0 && ok1;
}

// Keeps the entries not taken, in order; frees the taken ones when asked.
static int32_t compactQueue(PlayQueue* q, const uint8_t* taken, bool freeTaken) {
    Item* e = entries(q);
    int32_t n = count(q), kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!taken[i]) e[kept++] = e[i];
        else if (freeTaken) std::free(e[i]);
    }
    return kept;
}

// Appends the items found in queue `from`, in processing order (last selected first).
static int32_t appendInTurn(Item* e, int32_t at, const SelectionIndex* x, Item* selected, int32_t from) {
    for (int32_t j = x->selectedCount - 1; j >= 0; --j)
        if (x->found[j].queue == from) e[at++] = selected[j];
    return at;
}

static void removeItems(PluginInstance* inst, const SelectionIndex* x) {
    for (int q = 0; q < 2; ++q) setCount(&inst->queues[q], compactQueue(&inst->queues[q], x->taken[q], true));
}

static void prolongItems(PluginInstance* inst, const SelectionIndex* x, Item* selected) {
    for (int q = 0; q < 2; ++q) {
        int32_t kept = compactQueue(&inst->queues[q], x->taken[q], false);
        appendInTurn(entries(&inst->queues[q]), kept, x, selected, q);
    }
}

static bool moveItems(PluginInstance* inst, const SelectionIndex* x, Item* selected, int32_t from) {
    PlayQueue* source = &inst->queues[from];
    PlayQueue* target = &inst->queues[1 - from];
    int32_t moved = 0;
    for (int32_t j = 0; j < x->selectedCount; ++j) moved += x->found[j].queue == from;
    int32_t targetCount = count(target);
    if (moved == 0) return true;
    if (!setCount(target, targetCount + moved)) return false;  // before anything changed
    appendInTurn(entries(target), targetCount, x, selected, from);
    setCount(source, compactQueue(source, x->taken[from], false));
    return true;
}

// Each item goes right behind the in-use entries, so the last one treated
// (the first selected) ends up in front: the selection in its own order,
// behind the playing entry unless that entry is itself selected.
static bool playItemsNext(PluginInstance* inst, PlayState* s, const SelectionIndex* x, Item* selected) {
    Item* order[2] = {nullptr, nullptr};
    for (int q = 0; q < 2; ++q) {
        order[q] = static_cast<Item*>(std::malloc(sizeof(Item) * (static_cast<size_t>(count(&inst->queues[q])) + 1)));
        if (!order[q]) {
            std::free(order[0]);
            return false;
        }
    }
    int32_t firstFound = -1, lastFound[2] = {-1, -1};
    for (int32_t j = 0; j < x->selectedCount; ++j) {
        int32_t q = x->found[j].queue;
        if (q < 0) continue;
        if (firstFound < 0) firstFound = j;
        lastFound[q] = j;
    }
    for (int q = 0; q < 2; ++q) {
        Item* e = entries(&inst->queues[q]);
        int32_t n = count(&inst->queues[q]), at = 0;
        bool headStays = inUse(*s, q) > 0 && n > 0 && !x->taken[q][0];
        if (headStays) order[q][at++] = e[0];
        for (int32_t j = 0; j < x->selectedCount; ++j)
            if (x->found[j].queue == q) order[q][at++] = selected[j];
        for (int32_t i = headStays ? 1 : 0; i < n; ++i)
            if (!x->taken[q][i]) order[q][at++] = e[i];
        if (n > 0) std::memcpy(e, order[q], sizeof(Item) * static_cast<size_t>(n));
    }
    // The playing entry is taken out at index 0 when it is selected and still
    // in front at its turn: always while it plays, else only if treated first.
    int32_t cq = s->currentQueue;
    if ((cq == 0 || cq == 1) && x->taken[cq][0]) {
        bool treatedFirst = lastFound[cq] >= 0 && x->found[lastFound[cq]].index == 0;
        if (inUse(*s, cq) > 0 || treatedFirst) s->currentQueue = -1;
    }
    if (firstFound >= 0) {
        s->dropPending = s->hasPending;
        inst->forcedQueue = x->found[firstFound].queue;
    }
    std::free(order[0]);
    std::free(order[1]);
    return true;
}

static void applyPlayState(PluginInstance* inst, const PlayState& s) {
    inst->currentQueue.store(s.currentQueue);
    if (s.dropPending)
        if (MediaSource* pending = inst->pendingSource.exchange(nullptr)) pending->destroy();
}

// The rules of one command; false when memory ran out before any change.
static bool applyRules(PluginInstance* inst, int32_t command, Item* selected, int32_t n) {
    int32_t first = command == kCmdSetTypeNormal ? 1 : 0;
    int32_t last = command == kCmdSetTypeId ? 0 : 1;
    SelectionIndex x;
    if (!buildSelectionIndex(&x, inst->queues, first, last, selected, n)) return false;
    PlayState s = readPlayState(inst);
    bool ok;
    if (command == kCmdPlayNext) {
        ok = playItemsNext(inst, &s, &x, selected);
    } else {
        ok = replayTakeOuts(&s, &x, inst);
        if (ok && command == kCmdRemove) removeItems(inst, &x);
        if (ok && command == kCmdProlong) prolongItems(inst, &x, selected);
        if (ok && (command == kCmdSetTypeId || command == kCmdSetTypeNormal)) ok = moveItems(inst, &x, selected, first);
    }
    if (ok) applyPlayState(inst, s);
    releaseSelectionIndex(&x);
    return ok;
}

void applySelectionCommand(PluginInstance* inst, int32_t command, Item* selected, int32_t n) {
    if (!isSelectionCommand(command) || !selected || n <= 0) return;
    LockGuard hold(&inst->switchLock);
    schedulerStep(inst, false);  // a retired item goes back before the queues change
    applyRules(inst, command, selected, n);
}

void skipCurrent(PluginInstance* inst) {
    LockGuard hold(&inst->renderLock);
    MediaSource* current = inst->currentSource.load();
    if (!current) return;
    double end = current->lengthSeconds();
    if (end > inst->position.load()) inst->position.store(end);
}
