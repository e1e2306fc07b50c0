#include "shell/state_chunk.h"

#include <cstdlib>
#include <cstring>

#include "engine/instance.h"

static void appendInt(GrowBuffer* b, int32_t v) {
    uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    appendBytes(b, le, 4);
}

static void appendFloat(GrowBuffer* b, float f) {
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    appendInt(b, bits);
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

static void appendQueue(GrowBuffer* b, PlayQueue* q) {
    int32_t n = count(q);
    for (int32_t i = 0; i < n; ++i) {
        Item item = get(q, i);
        int32_t length = static_cast<int32_t>(std::strlen(item));
        if (length == 0) continue;  // a zero length would read as the list's end
        appendInt(b, length);
        appendBytes(b, item, length);
    }
    appendInt(b, 0);
}

int32_t buildStateChunk(PluginInstance* inst, void** out) {
    GrowBuffer* b = &inst->chunkBuffer;
    resize(b, 0);
    inst->chunkReadPos = 0;
    appendInt(b, kParamCount);
    {
        LockGuard hold(&inst->renderLock);
        for (double v : inst->paramValues) appendFloat(b, static_cast<float>(v));
    }
    appendInt(b, inst->currentQueue.load());
    appendQueue(b, &inst->queues[0]);
    appendQueue(b, &inst->queues[1]);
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

static void readParamsAndQueues(PluginInstance* inst, ChunkReader* r) {
    int32_t n;
    if (!takeInt(r, &n)) return;
    if (n < 0 || r->left / 4 < n) return;  // no overflow for huge counts
    {
        LockGuard hold(&inst->renderLock);
        for (int32_t i = 0; i < n && i < kParamCount; ++i) inst->paramValues[i] = readFloat(r->at + 4 * i);
    }
    r->at += 4 * static_cast<int64_t>(n);
    r->left -= 4 * static_cast<int64_t>(n);
    int32_t current;
    if (!takeInt(r, &current)) return;
    inst->currentQueue.store(current);
    readQueues(inst, r);
}

void loadStateChunk(PluginInstance* inst, const void* chunk, VstIntPtr length) {
    if (!inst->acceptChunks) return;
    clear(&inst->queues[0], true);
    clear(&inst->queues[1], true);
    ChunkReader r{static_cast<const uint8_t*>(chunk), length > 0 ? static_cast<int64_t>(length) : 0};
    readParamsAndQueues(inst, &r);
    requestRefresh(inst, kRefreshStatus);
}
