// Sorting, shuffling and clearing the two queues as a whole. Each queue is
// treated on its own; items never change queue here.
#pragma once
#include <cstdint>

#include "engine/instance.h"

// qsort-style on Item*: unsigned bytes of the file-name key (the path from
// its last "\" or "/" on, that separator included) or of the whole path.
int compareByFileName(const void* a, const void* b);
int compareByPath(const void* a, const void* b);

enum class Reorder { ByFileName, ByPath, Shuffle };

// The whole command: withdraws the prepared source under switchLock, stops
// taking the playing item for the first of any queue, reorders both queues,
// refreshes the list and lets the scheduler prepare from the new order.
void reorderQueues(PluginInstance* inst, Reorder how);

// "Clear playlist" once the user has confirmed: both queues emptied, the
// three sources taken out under renderLock and destroyed after it.
void clearPlaylist(PluginInstance* inst);

// --- The steps on one queue, for tests and benchmarks ---

void sortQueue(PlayQueue* q, Reorder how);

// A uniform shuffle (Fisher-Yates): from the last position down, a swap with
// a position drawn at or before it. `drawRange` is the number of values
// draw() yields (RAND_MAX + 1 for rand); where a queue is longer than that,
// several numbers are combined into one draw, so every position takes part.
// Nothing is drawn for a queue of fewer than two items.
using DrawFn = int (*)();
void shuffleQueue(PlayQueue* q, DrawFn draw, uint32_t drawRange);
