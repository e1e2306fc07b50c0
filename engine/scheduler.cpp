#include "engine/scheduler.h"

#include <cmath>
#include <cstdlib>

#include "abi/param_table.h"
#include "engine/host_link.h"

// Rounded to nearest: truncating would put the item in front of the last
// entry for every spread above 0, and the last entry would never play.
// Limited in double, so no spread can make the conversion overflow.
int32_t reinsertPosition(int32_t n, double x) {
    double raw = std::floor(n - x * (n - 1) + 0.5);
    if (!(raw >= 1)) raw = 1;
    if (raw > n) raw = n;
    int32_t p = static_cast<int32_t>(raw);
    return p < 0 ? 0 : p;
}

// x = (random / 100) * (r mod 10000) / 10000; one rand() per call.
static double drawSpread(const PluginInstance* inst) {
    int r = std::rand();
    double random = usableParam(kParamRandom, inst->paramValues[kParamRandom]);
    return (random / 100.0) * (r % 10000) / 10000.0;
}

MediaSource* takeRetired(PluginInstance* inst) {
    MediaSource* finished = inst->finishedSource.load();
    if (!finished) return nullptr;
    double x = drawSpread(inst);  // drawn even when nothing goes back
    int32_t q = inst->finishedQueue.load();
    if ((q == 0 || q == 1) && count(&inst->queues[q]) > 0) {
        PlayQueue* queue = &inst->queues[q];
        moveEntry(queue, 0, reinsertPosition(count(queue) - 1, x));
    }
    // The render only stores into a null field and never reads a retired
    // source, so the field may be cleared before the source is destroyed.
    inst->finishedSource.store(nullptr);
    return finished;
}

void releaseStep(PluginInstance* inst) {
    if (MediaSource* retired = takeRetired(inst)) retired->destroy();
}

// The clock as it reads at the pick. While an ID plays it counts from that
// ID's end, which the coming change brings: an ID longer than the interval
// would otherwise call the next ID at once, and no normal item would play.
static double secondsSinceIdAtPick(const PluginInstance* inst) {
    if (inst->currentSource.load() && inst->currentQueue.load() == 1) return 0;
    return inst->secondsSinceId.load();
}

static bool wantsIdQueue(const PluginInstance* inst) {
    if (inst->forcedQueue == 1) return true;
    if (count(&inst->queues[0]) == 0) return true;
    if (inst->forcedQueue >= 0 || count(&inst->queues[1]) == 0) return false;
    double intervalMinutes = usableParam(kParamIdInterval, inst->paramValues[kParamIdInterval]);
    return secondsSinceIdAtPick(inst) >= intervalMinutes * 60;
}

// A library whose drive has gone would otherwise cost one failed open and
// one queue move per item in a single idle step. Each queue has a bound of
// its own, so failures in one never keep the other from being tried.
static constexpr int32_t kMaxFailedOpensPerQueue = 32;

// Failed candidates stand at front..front+failed-1. Each in turn goes back
// among the others as a retired item does, behind the one that opened; the
// ones not yet put back stay in front meanwhile.
static void returnFailed(PluginInstance* inst, PlayQueue* queue, int32_t front, int32_t failed) {
    int32_t others = count(queue) - front - failed;
    for (int32_t i = 0; i < failed; ++i) {
        int32_t stillInFront = failed - 1 - i;
        int32_t p = reinsertPosition(others + i, drawSpread(inst));
        moveEntry(queue, front, front + stillInFront + p);
    }
}

enum class Opened { kYes, kNoneOpened, kNoCandidate };

// Tries the queue's candidates in turn. A file that will not open has had
// its turn, so one bad file cannot hold the rotation; each candidate is
// tried at most once per step.
static Opened openFromQueue(PluginInstance* inst, int32_t q) {
    PlayQueue* queue = &inst->queues[q];
    inst->pendingQueue.store(q);
    int32_t front = inUseCount(inst, q);
    int32_t candidates = count(queue) - front;
    if (candidates > kMaxFailedOpensPerQueue) candidates = kMaxFailedOpensPerQueue;
    MediaSource* source = nullptr;
    bool attempted = false;
    int32_t failed = 0;
    for (; failed < candidates; ++failed) {
        Item item = get(queue, front + failed);
        if (!item[0]) continue;  // an empty path is never opened
        attempted = true;
        source = hostApi.createSource(item);
        if (source) break;
    }
    if (failed > 0) returnFailed(inst, queue, front, failed);
    if (!source) return attempted ? Opened::kNoneOpened : Opened::kNoCandidate;
    LockGuard hold(&inst->switchLock);
    inst->pendingSource.store(source);
    return Opened::kYes;
}

// The ID queue gives way to the normal one whenever it prepares nothing.
// The normal queue gives way only when its files would not open: with
// nothing to prepare there, an ID still waits for its interval.
void pickStep(PluginInstance* inst) {
    if (inst->pendingSource.load()) return;
    if (inst->currentSource.load() && !inst->nearEnd.load()) return;
    int32_t first = wantsIdQueue(inst) ? 1 : 0;
    Opened result = openFromQueue(inst, first);
    bool attempted = result != Opened::kNoCandidate;
    if (result != Opened::kYes && (first == 1 || result == Opened::kNoneOpened))
        attempted = openFromQueue(inst, 1 - first) != Opened::kNoCandidate || attempted;
    if (attempted) inst->forcedQueue = -1;
    inst->nearEnd.store(0);
}

void schedulerStep(PluginInstance* inst, bool allowPick) {
    releaseStep(inst);
    if (allowPick) pickStep(inst);
}
