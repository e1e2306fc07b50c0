// Runs on the audio thread. No allocation once renderBuffer has reached the
// block size, no source is created or destroyed here, and the queues are
// never read: only the source fields, the clocks and the two locks.
#include "engine/render.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "abi/param_table.h"
#include "engine/convert_frames.h"
#include "engine/instance.h"

static constexpr double kLeadSeconds = 3.0;  // the scheduler opens the next item this far ahead

void switchSources(PluginInstance* inst) {
    LockGuard hold(&inst->switchLock);
    int32_t finishedQueue = inst->currentQueue.load();
    int32_t currentQueue = inst->pendingQueue.load();
    inst->finishedQueue.store(finishedQueue);
    inst->currentQueue.store(currentQueue);
    if (currentQueue == 1 || finishedQueue == 1) inst->secondsSinceId.store(0.0);
    inst->position.store(0.0);
    inst->finishedSource.store(inst->currentSource.load());
    inst->currentSource.store(inst->pendingSource.load());
    inst->pendingSource.store(nullptr);
    inst->uiRefresh.store(kRefreshSwitch);
}

// Grows only: reallocates when a larger block arrives, never shrinks.
static bool holdFrames(GrowBuffer* b, int32_t frames) {
    int64_t bytes = static_cast<int64_t>(frames) * 16;
    if (bytes > b->allocatedBytes) {
        int64_t target = bytes + 4096;
        if (target < b->minimumBytes) target = b->minimumBytes;
        if (target > INT32_MAX) return false;
        void* block = std::malloc(static_cast<size_t>(target));
        if (!block) return false;
        std::free(b->data);
        b->data = block;
        b->allocatedBytes = static_cast<int32_t>(target);
    }
    b->usedBytes = static_cast<int32_t>(bytes);
    return true;
}

struct Block {
    float* left;
    float* right;
    int32_t frames;
    int32_t done;
};

// Frames left in the item, truncated; the position is a sum of block
// lengths in seconds, so a whole frame count may arrive as 99.99999: the
// tolerance keeps that last frame instead of dropping it at the switch.
static constexpr double kFrameTolerance = 1e-3;

static int32_t framesToAsk(double remaining, int32_t missing) {
    remaining += kFrameTolerance;
    if (!(missing > remaining)) return missing;
    return remaining > 0 ? static_cast<int32_t>(remaining) : 0;
}

static void readCurrent(PluginInstance* inst, MediaSource* source, Block* out) {
    int32_t missing = out->frames - out->done;
    if (!holdFrames(&inst->renderBuffer, out->frames)) return;
    double length = source->lengthSeconds();
    // position and the clock change elsewhere only under renderLock, which we hold.
    double position = inst->position.load(std::memory_order_relaxed);
    if (!inst->pendingSource.load() && position > length - kLeadSeconds) inst->nearEnd.store(1, std::memory_order_relaxed);
    int32_t wanted = framesToAsk((length - position) * inst->sampleRate, missing);
    if (wanted <= 0) return;

    SourceBlock request = stereoRequest(position, inst->sampleRate, wanted, static_cast<double*>(inst->renderBuffer.data));
    source->readBlock(&request);

    int32_t delivered = request.framesDone;
    if (delivered < 0) delivered = 0;
    if (delivered > wanted) delivered = wanted;  // a source may not overrun the block
    double seconds = delivered / inst->sampleRate;
    inst->position.store(position + seconds, std::memory_order_relaxed);
    inst->secondsSinceId.store(inst->secondsSinceId.load(std::memory_order_relaxed) + seconds, std::memory_order_relaxed);

    convertFrames(request.samples, out->left + out->done, out->right + out->done, delivered);
    out->done += delivered;
}

// effSetSampleRate stores what it is given; a rate that is not a positive
// finite number would turn the clocks into NaN or infinity for good, so such
// a block stays silent and moves nothing, as with Play off.
static bool usableRate(double rate) { return std::isfinite(rate) && rate > 0; }

static bool switchAllowed(const PluginInstance* inst) {
    return !(inst->editorWindow.load() && inst->seekHeld.load());
}

// One pass; false when the block ends here.
static bool renderPass(PluginInstance* inst, int pass, Block* out) {
    MediaSource* current = inst->currentSource.load();
    bool wantSwitch;
    if (!current) {
        if (inst->finishedSource.load()) return false;
        wantSwitch = true;
    } else {
        wantSwitch = pass == 2 && !inst->finishedSource.load();
    }
    if (wantSwitch && switchAllowed(inst)) switchSources(inst);
    current = inst->currentSource.load();
    if (!current) return false;
    readCurrent(inst, current, out);
    return out->done < out->frames;
}

void processReplacing(AEffect* effect, float** /*inputs*/, float** outputs, int32_t sampleFrames) SEMBRO_NONBLOCKING {
    PluginInstance* inst = instanceOf(effect);
    if (!inst) return;
    LockGuard hold(&inst->renderLock);
    if (sampleFrames <= 0 || !outputs || !outputs[0] || !outputs[1]) return;
    Block out{outputs[0], outputs[1], sampleFrames, 0};
    if (inst->paramValues[kParamPlay].load(std::memory_order_relaxed) >= 0.5 && usableRate(inst->sampleRate)) {
        if (renderPass(inst, 1, &out)) renderPass(inst, 2, &out);
    }
    // Frames no pass filled stay silent.
    size_t silent = static_cast<size_t>(sampleFrames - out.done);
    std::memset(out.left + out.done, 0, sizeof(float) * silent);
    std::memset(out.right + out.done, 0, sizeof(float) * silent);
}
