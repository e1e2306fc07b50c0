// One plug-in instance: its two play queues, the three source fields an item
// passes through (pending -> current -> finished), the clocks, the editor's
// view state, the AEffect the host sees and the two locks.
//
// Threads: the queues, rowMap and forcedQueue belong to the UI thread alone.
// Single values the other thread reads are atomics. Lock order is always
// renderLock before switchLock.
#pragma once
#include <atomic>
#include <cstdint>

#include "abi/host_functions.h"
#include "abi/param_table.h"
#include "abi/vst_abi.h"
#include "engine/grow_buffer.h"
#include "engine/play_queue.h"
#include "platform/lock.h"
#include "platform/window.h"

constexpr uint32_t MSG_REFRESH_ALL = 0x1DCE;
constexpr uint32_t MSG_REFRESH_LIST = 0x1DCF;

enum UiRefresh : int32_t { kRefreshNone = 0, kRefreshStatus = 1, kRefreshSwitch = 2 };

struct PluginInstance {
    PlayQueue queues[2];  // 0 normal, 1 ID
    std::atomic<int32_t> uiRefresh;
    std::atomic<double> secondsSinceId;
    int32_t forcedQueue;
    std::atomic<int32_t> currentQueue;
    std::atomic<int32_t> pendingQueue;
    std::atomic<int32_t> finishedQueue;
    std::atomic<MediaSource*> pendingSource;
    std::atomic<MediaSource*> currentSource;
    std::atomic<MediaSource*> finishedSource;
    std::atomic<double> position;
    std::atomic<uint8_t> nearEnd;
    GrowBuffer chunkBuffer;
    int32_t chunkReadPos;
    GrowBuffer renderBuffer;
    char lastStreamTitle[512];
    uint8_t acceptChunks;
    std::atomic<uint8_t> seekHeld;
    GrowBuffer rowMap;  // int32 global numbers
    uint8_t rowMapActive;
    std::atomic<WindowHandle> editorWindow;
    double sampleRate;
    AEffect effect;
    std::atomic<double> paramValues[kParamCount];  // written under renderLock; atomics so the scheduler may read them inside switchLock
    Lock renderLock;
    Lock switchLock;
};

PluginInstance* instanceOf(AEffect* effect);  // null when effect or user is null

// Sets every field to its initial value; locks initialised, queues empty.
void initInstance(PluginInstance* inst);

// effClose: editor window, the three sources, queues, locks, buffers, record.
void destroyInstance(PluginInstance* inst);

// Leading entries of queue q that belong to the retired and the playing item.
int32_t inUseCount(const PluginInstance* inst, int32_t q);

int32_t rowCount(const PluginInstance* inst);

// Outputs are left alone when the row maps to nothing.
void rowToItem(const PluginInstance* inst, int32_t row, Item* path, int32_t* queue, int32_t* index);

// Sets uiRefresh under renderLock, as every writer must; a status request
// leaves a pending switch request (2) in place.
void requestRefresh(PluginInstance* inst, int32_t value);
