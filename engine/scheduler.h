// Decides what plays next and prepares it ahead of time, on the UI thread.
#pragma once
#include "engine/instance.h"

// releaseStep (retire the finished item), then pickStep when allowPick.
void schedulerStep(PluginInstance* inst, bool allowPick);

void releaseStep(PluginInstance* inst);

// The release step without the destroy: puts the retired item back and hands
// over its source (null when none), so that a caller holding switchLock can
// destroy it once the lock is released. A host's source may take
// milliseconds to free its decoded audio, and the render waits for that lock.
MediaSource* takeRetired(PluginInstance* inst);
void pickStep(PluginInstance* inst);

// Where a retired item goes back among n items, for spread x in [0, 1).
int32_t reinsertPosition(int32_t n, double x);
