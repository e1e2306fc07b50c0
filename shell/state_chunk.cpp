#include "shell/state_chunk.h"

#include <cstdlib>
#include <cstring>

#include "engine/instance.h"

// The chunk is sized once and then filled: growing it append by append would
// copy it once per 4096 bytes, which is quadratic for a large library.
static void putInt(uint8_t*& at, int32_t v) {
    at[0] = uint8_t(v), at[1] = uint8_t(v >> 8), at[2] = uint8_t(v >> 16), at[3] = uint8_t(v >> 24);
    at += 4;
}

static void putFloat(uint8_t*& at, float f) {
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    putInt(at, bits);
}

static int32_t readInt(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

static float readFloat(const uint8_t* p) {
    int32_t bits = readInt(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

static int64_t queueBytes(PlayQueue* q) {
    int64_t bytes = 4;
    for (int32_t i = 0; i < count(q); ++i) {
        size_t length = std::strlen(get(q, i));
        if (length > 0) bytes += 4 + static_cast<int64_t>(length);
    }
    return bytes;
}

static void putQueue(uint8_t*& at, PlayQueue* q) {
    int32_t n = count(q);
    for (int32_t i = 0; i < n; ++i) {
        Item item = get(q, i);
        int32_t length = static_cast<int32_t>(std::strlen(item));
        if (length == 0) continue;  // a zero length would read as the list's end
        putInt(at, length);
        std::memcpy(at, item, static_cast<size_t>(length));
        at += length;
    }
    putInt(at, 0);
}

int32_t buildStateChunk(PluginInstance* inst, void** out) {
    GrowBuffer* b = &inst->chunkBuffer;
    inst->chunkReadPos = 0;
    int64_t total = 4 + 4 * kParamCount + 4 + queueBytes(&inst->queues[0]) + queueBytes(&inst->queues[1]);
    if (total > INT32_MAX || !resize(b, static_cast<int32_t>(total))) {
        resize(b, 0);
        *out = b->data;
        return 0;
    }
    uint8_t* at = static_cast<uint8_t*>(b->data);
    putInt(at, kParamCount);
    {
        LockGuard hold(&inst->renderLock);
        for (double v : inst->paramValues) putFloat(at, static_cast<float>(v));
    }
    putInt(at, inst->currentQueue.load());
    putQueue(at, &inst->queues[0]);
    putQueue(at, &inst->queues[1]);
    *out = static_cast<uint8_t*>(b->data) + inst->chunkReadPos;
    return b->usedBytes - inst->chunkReadPos;
}

struct ChunkReader {
    const uint8_t* at;
    int64_t left;
};

static bool takeInt(ChunkReader* r, int32_t* v) {
    if (r->left < 4) return false;
    *v = readInt(r->at);
    r->at += 4;
    r->left -= 4;
    return true;
}

static void readQueues(PluginInstance* inst, ChunkReader* r) {
    for (int q = 0; q < 2;) {
        int32_t length;
        if (!takeInt(r, &length)) return;
        if (length == 0) {
            ++q;
            continue;
        }
        if (length < 0 || length > r->left) return;
        Item item = newItem(reinterpret_cast<const char*>(r->at), length);
        if (!item || !append(&inst->queues[q], item)) {
            std::free(item);
            return;
        }
        r->at += length;
        r->left -= length;
    }
}

// *hasCurrent tells whether the chunk held the current-queue field.
static void readParamsAndQueues(PluginInstance* inst, ChunkReader* r, int32_t* current, bool* hasCurrent) {
    int32_t n;
    if (!takeInt(r, &n)) return;
    if (n < 0 || r->left / 4 < n) return;  // no overflow for huge counts
    {
        LockGuard hold(&inst->renderLock);
        for (int32_t i = 0; i < n && i < kParamCount; ++i) inst->paramValues[i] = readFloat(r->at + 4 * i);
    }
    r->at += 4 * static_cast<int64_t>(n);
    r->left -= 4 * static_cast<int64_t>(n);
    if (!takeInt(r, current)) return;
    *hasCurrent = true;
    readQueues(inst, r);
}

// The sources belong to the old queues. A playing item plays to its end but
// goes back into none of the loaded queues, and a retired one neither, so
// that the loaded queues start from their first entry; a prepared item is
// in no queue any more and is dropped. Under switchLock, so that a switch
// in the render sees the fields before or after; the source is destroyed
// after the lock is released.
static void detachSources(PluginInstance* inst, int32_t storedCurrent, bool hasCurrent) {
    MediaSource* dropped;
    {
        LockGuard hold(&inst->switchLock);
        if (inst->currentSource.load()) inst->currentQueue.store(-1);
        else if (hasCurrent) inst->currentQueue.store(storedCurrent);
        inst->finishedQueue.store(-1);
        dropped = inst->pendingSource.exchange(nullptr);
    }
    if (dropped) dropped->destroy();
}

void loadStateChunk(PluginInstance* inst, const void* chunk, VstIntPtr length) {
    if (!inst->acceptChunks) return;
    clear(&inst->queues[0], true);
    clear(&inst->queues[1], true);
    ChunkReader r{static_cast<const uint8_t*>(chunk), length > 0 ? static_cast<int64_t>(length) : 0};
    int32_t storedCurrent = -1;
    bool hasCurrent = false;
    readParamsAndQueues(inst, &r, &storedCurrent, &hasCurrent);
    detachSources(inst, storedCurrent, hasCurrent);
    requestRefresh(inst, kRefreshStatus);
}
