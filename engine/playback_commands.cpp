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

// Keeps the entries not taken, in order.
static int32_t compactQueue(PlayQueue* q, const uint8_t* taken) {
    Item* e = entries(q);
    int32_t n = count(q), kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!taken[i]) e[kept++] = e[i];
    return kept;
}

// Appends the items found in queue `from`, in processing order (last selected first).
static int32_t appendInTurn(Item* e, int32_t at, const SelectionIndex* x, Item* selected, int32_t from) {
    for (int32_t j = x->selectedCount - 1; j >= 0; --j)
        if (x->found[j].queue == from) e[at++] = selected[j];
    return at;
}

// The removed items' paths are freed once the edit is committed.
static void removeItems(PlayQueue* queues, const SelectionIndex* x) {
    for (int q = 0; q < 2; ++q) setCount(&queues[q], compactQueue(&queues[q], x->taken[q]));
}

static void prolongItems(PlayQueue* queues, const SelectionIndex* x, Item* selected) {
    for (int q = 0; q < 2; ++q) {
        int32_t kept = compactQueue(&queues[q], x->taken[q]);
        appendInTurn(entries(&queues[q]), kept, x, selected, q);
    }
}

static bool moveItems(PlayQueue* queues, const SelectionIndex* x, Item* selected, int32_t from) {
    PlayQueue* source = &queues[from];
    PlayQueue* target = &queues[1 - from];
    int32_t moved = 0;
    for (int32_t j = 0; j < x->selectedCount; ++j) moved += x->found[j].queue == from;
    int32_t targetCount = count(target);
    if (moved == 0) return true;
    if (!setCount(target, targetCount + moved)) return false;  // before anything changed
    appendInTurn(entries(target), targetCount, x, selected, from);
    setCount(source, compactQueue(source, x->taken[from]));
    return true;
}

// Each item goes right behind the in-use entries, so the last one treated
// (the first selected) ends up in front: the selection in its own order,
// behind the playing entry unless that entry is itself selected. Rebuilt in
// place: the entries that stay move to the end, the selection fills the gap.
static void playItemsNext(PlayQueue* queues, int32_t* forcedQueue, PlayState* s, const SelectionIndex* x, Item* selected) {
    int32_t firstFound = -1, lastFound[2] = {-1, -1};
    for (int32_t j = 0; j < x->selectedCount; ++j) {
        int32_t q = x->found[j].queue;
        if (q < 0) continue;
        if (firstFound < 0) firstFound = j;
        lastFound[q] = j;
    }
    for (int q = 0; q < 2; ++q) {
        Item* e = entries(&queues[q]);
        const uint8_t* taken = x->taken[q];
        int32_t n = count(&queues[q]);
        int32_t start = inUse(*s, q) > 0 && n > 0 && !taken[0] ? 1 : 0;  // the head stays in front
        int32_t to = n;
        for (int32_t i = n - 1; i >= start; --i)
            if (!taken[i]) e[--to] = e[i];
        for (int32_t j = 0; j < x->selectedCount; ++j)
            if (x->found[j].queue == q) e[start++] = selected[j];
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

// A command worked out on copies of the queues, so that switchLock is held
// only to commit it, not for a pass over 100,000 entries.
struct QueueEdit {
    PlayQueue queues[2];
    PlayState state;
    int32_t forcedQueue;
    SelectionIndex index;
    bool indexed;
};

static bool copyQueue(PlayQueue* to, const PlayQueue* from) {
    initQueue(to);
    int32_t n = count(from);
    if (!setCount(to, n)) return false;
    if (n > 0) std::memcpy(entries(to), from->buffer.data, sizeof(Item) * static_cast<size_t>(n));
    return true;
}

static void releaseEdit(QueueEdit* edit) {
    releaseGrowBuffer(&edit->queues[0].buffer);
    releaseGrowBuffer(&edit->queues[1].buffer);
    if (edit->indexed) releaseSelectionIndex(&edit->index);
}

// The rules of one command on copies; false when memory ran out.
static bool computeEdit(PluginInstance* inst, int32_t command, Item* selected, int32_t n, QueueEdit* edit) {
    edit->indexed = false;
    initQueue(&edit->queues[0]);
    initQueue(&edit->queues[1]);
    if (!copyQueue(&edit->queues[0], &inst->queues[0]) || !copyQueue(&edit->queues[1], &inst->queues[1])) return false;
    int32_t first = command == kCmdSetTypeNormal ? 1 : 0;
    int32_t last = command == kCmdSetTypeId ? 0 : 1;
    if (!buildSelectionIndex(&edit->index, inst->queues, first, last, selected, n)) return false;
    edit->indexed = true;
    edit->state = readPlayState(inst);
    edit->forcedQueue = inst->forcedQueue;
    PlayQueue* q = edit->queues;
    SelectionIndex* x = &edit->index;
    if (command == kCmdPlayNext) {
        playItemsNext(q, &edit->forcedQueue, &edit->state, x, selected);
        return true;
    }
    replayTakeOuts(&edit->state, x, q);
    if (command == kCmdRemove) removeItems(q, x);
    if (command == kCmdProlong) prolongItems(q, x, selected);
    if (command == kCmdSetTypeId || command == kCmdSetTypeNormal) return moveItems(q, x, selected, first);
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
