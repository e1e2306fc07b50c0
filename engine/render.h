// The audio procedure: fills both outputs from the playing source and hands
// over to the prepared one inside the block.
#pragma once
#include "abi/vst_abi.h"
#include "engine/realtime.h"

struct PluginInstance;

void processReplacing(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) SEMBRO_NONBLOCKING;

// Moves pending -> current -> finished under switchLock.
void switchSources(PluginInstance* inst);
