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
static void replayTakeOuts(PlayState* s, SelectionIndex* x, const PlayQueue* queues) {
    QueueFront front[2];
    for (int q = 0; q < 2; ++q) initQueueFront(&front[q], x->taken[q], count(&queues[q]));
    for (int32_t j = x->selectedCount - 1; j >= 0; --j) {
        const FoundItem& f = x->found[j];
        if (f.queue < 0) continue;
        int32_t i = takeAtTurn(&front[f.queue], f.index);  // index at this item's turn, up to 3
        adjustCurrent(s, f.queue, i);
        adjustPending(s, f.queue, i);
    }
}

// The entries of `from` not taken, in order, written from `at` on.
static int32_t copyKept(Item* to, int32_t at, PlayQueue* from, const uint8_t* taken, int32_t start = 0) {
    const Item* e = entries(from);
    for (int32_t i = start, n = count(from); i < n; ++i)
        if (!taken[i]) to[at++] = e[i];
    return at;
}

// Appends the items found in queue `from`, in processing order (last selected first).
static int32_t appendInTurn(Item* e, int32_t at, const SelectionIndex* x, Item* selected, int32_t from) {
    for (int32_t j = x->selectedCount - 1; j >= 0; --j)
        if (x->found[j].queue == from) e[at++] = selected[j];
    return at;
}

// Each item goes right behind the in-use entries, so the last one treated
// (the first selected) ends up in front: the selection in its own order,
// behind the playing entry unless that entry is itself selected.
static void playItemsNext(PlayQueue* queues, PlayQueue* edited, int32_t* forcedQueue, PlayState* s,
                          const SelectionIndex* x, Item* selected) {
    int32_t firstFound = -1, lastFound[2] = {-1, -1};
    for (int32_t j = 0; j < x->selectedCount; ++j) {
        int32_t q = x->found[j].queue;
        if (q < 0) continue;
        if (firstFound < 0) firstFound = j;
        lastFound[q] = j;
    }
    for (int q = 0; q < 2; ++q) {
        Item* to = entries(&edited[q]);
        const uint8_t* taken = x->taken[q];
        int32_t at = 0;
        if (inUse(*s, q) > 0 && count(&queues[q]) > 0 && !taken[0]) to[at++] = get(&queues[q], 0);  // the head stays
        int32_t start = at;
        for (int32_t j = 0; j < x->selectedCount; ++j)
            if (x->found[j].queue == q) to[at++] = selected[j];
        copyKept(to, at, &queues[q], taken, start);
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
        *forcedQueue = x->found[firstFound].queue;
    }
}

// A command worked out beside the queues, so that switchLock is held only
// to commit it, not for a pass over 100,000 entries.
struct QueueEdit {
    PlayQueue queues[2];
    PlayState state;
    int32_t forcedQueue;
    SelectionIndex index;
    bool indexed;
};

static void releaseEdit(QueueEdit* edit) {
    releaseGrowBuffer(&edit->queues[0].buffer);
    releaseGrowBuffer(&edit->queues[1].buffer);
    if (edit->indexed) releaseSelectionIndex(&edit->index);
}

// The queues' sizes after the command, from the items found in each.
static void editedCounts(const PlayQueue* queues, const SelectionIndex* x, int32_t command, int32_t sizes[2]) {
    int32_t found[2] = {0, 0};
    for (int32_t j = 0; j < x->selectedCount; ++j)
        if (x->found[j].queue >= 0) ++found[x->found[j].queue];
    for (int q = 0; q < 2; ++q) {
        sizes[q] = count(&queues[q]);
        if (command == kCmdRemove) sizes[q] -= found[q];
        if (command == kCmdSetTypeId || command == kCmdSetTypeNormal) sizes[q] += found[1 - q] - found[q];
    }
}

// The rules of one command, written into new queues in one pass over the
// old ones; false when memory ran out.
static bool computeEdit(PluginInstance* inst, int32_t command, Item* selected, int32_t n, QueueEdit* edit) {
    edit->indexed = false;
    initQueue(&edit->queues[0]);
    initQueue(&edit->queues[1]);
    int32_t first = command == kCmdSetTypeNormal ? 1 : 0;
    int32_t last = command == kCmdSetTypeId ? 0 : 1;
    PlayQueue* old = inst->queues;
    if (!buildSelectionIndex(&edit->index, old, first, last, selected, n)) return false;
    edit->indexed = true;
    SelectionIndex* x = &edit->index;
    int32_t sizes[2];
    editedCounts(old, x, command, sizes);
    if (!setCount(&edit->queues[0], sizes[0]) || !setCount(&edit->queues[1], sizes[1])) return false;
    edit->state = readPlayState(inst);
    edit->forcedQueue = inst->forcedQueue;
    if (command == kCmdPlayNext) {
        playItemsNext(old, edit->queues, &edit->forcedQueue, &edit->state, x, selected);
        return true;
    }
    replayTakeOuts(&edit->state, x, old);
    for (int q = 0; q < 2; ++q) {
        Item* to = entries(&edit->queues[q]);
        if (command == kCmdRemove) copyKept(to, 0, &old[q], x->taken[q]);
        if (command == kCmdProlong) appendInTurn(to, copyKept(to, 0, &old[q], x->taken[q]), x, selected, q);
    }
    if (command == kCmdSetTypeId || command == kCmdSetTypeNormal) {
        PlayQueue* target = &old[1 - first];
        Item* to = entries(&edit->queues[1 - first]);
        if (count(target) > 0) std::memcpy(to, entries(target), sizeof(Item) * static_cast<size_t>(count(target)));
        appendInTurn(to, count(target), x, selected, first);
        copyKept(entries(&edit->queues[first]), 0, &old[first], x->taken[first]);
    }
    return true;
}

// Under switchLock: the edited queues replace the old ones (whose blocks
// go back into `edit`) and the playback fields take their new values.
static MediaSource* commitEdit(PluginInstance* inst, QueueEdit* edit) {
    for (int q = 0; q < 2; ++q) {
        PlayQueue old = inst->queues[q];
        inst->queues[q] = edit->queues[q];
        edit->queues[q] = old;
    }
    inst->currentQueue.store(edit->state.currentQueue);
    inst->forcedQueue = edit->forcedQueue;
    return edit->state.dropPending ? inst->pendingSource.exchange(nullptr) : nullptr;
}

static void freeRemovedItems(QueueEdit* edit) {
    for (int q = 0; q < 2; ++q) {
        Item* e = entries(&edit->queues[q]);  // the queue as it was before the command
        for (int32_t i = 0; i < count(&edit->queues[q]); ++i)
            if (edit->index.taken[q][i]) std::free(e[i]);
    }
}

// What an item switch can change; an edit worked out on one of these holds
// only while it still stands.
struct SwitchFields {
    MediaSource* sources[3];
    int32_t queues[3];
};

static SwitchFields switchFields(const PluginInstance* inst) {
    return {{inst->currentSource.load(), inst->pendingSource.load(), inst->finishedSource.load()},
            {inst->currentQueue.load(), inst->pendingQueue.load(), inst->finishedQueue.load()}};
}

static bool sameFields(const SwitchFields& a, const SwitchFields& b) {
    for (int i = 0; i < 3; ++i)
        if (a.sources[i] != b.sources[i] || a.queues[i] != b.queues[i]) return false;
    return true;
}

// One try: worked out without the lock; committed only if no item switch
// changed the playback fields in between. The second try holds switchLock
// throughout.
static bool tryCommand(PluginInstance* inst, int32_t command, Item* selected, int32_t n, bool holdThroughout) {
    if (holdThroughout) lockEnter(&inst->switchLock);
    SwitchFields before;
    MediaSource* retired;
    {
        LockGuard hold(&inst->switchLock);
        retired = takeRetired(inst);  // a retired item goes back before the queues change
        before = switchFields(inst);
    }
    if (!holdThroughout && retired) retired->destroy();
    QueueEdit edit;
    bool computed = computeEdit(inst, command, selected, n, &edit);
    bool done = !computed;  // out of memory: nothing changes
    bool committed = false;
    MediaSource* dropped = nullptr;
    {
        LockGuard hold(&inst->switchLock);
        if (computed && sameFields(before, switchFields(inst))) {
            dropped = commitEdit(inst, &edit);
            done = committed = true;
        }
    }
    if (holdThroughout) lockLeave(&inst->switchLock);
    // Sources are destroyed only with no lock held: the render waits for switchLock.
    if (holdThroughout && retired) retired->destroy();
    if (dropped) dropped->destroy();
    if (committed && command == kCmdRemove) freeRemovedItems(&edit);
    releaseEdit(&edit);
    return done;
}

void applySelectionCommand(PluginInstance* inst, int32_t command, Item* selected, int32_t n) {
    if (!isSelectionCommand(command) || !selected || n <= 0) return;
    if (!tryCommand(inst, command, selected, n, false)) tryCommand(inst, command, selected, n, true);
}

void skipCurrent(PluginInstance* inst) {
    LockGuard hold(&inst->renderLock);
    MediaSource* current = inst->currentSource.load();
    if (!current) return;
    double end = current->lengthSeconds();
    if (end > inst->position.load()) inst->position.store(end);
}
