// Decides what plays next and prepares it ahead of time, on the UI thread.
#pragma once
#include "engine/instance.h"

// releaseStep (retire the finished item), then pickStep when allowPick.
void schedulerStep(PluginInstance* inst, bool allowPick);

void releaseStep(PluginInstance* inst);
void pickStep(PluginInstance* inst);

// Where a retired item goes back among n items, for spread x in [0, 1).
int32_t reinsertPosition(int32_t n, double x);
