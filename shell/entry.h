// The VST entry: creates one instance per call and hands back its AEffect.
#pragma once
#include "abi/vst_abi.h"

// Exported as "main". Null when the host lacks a required function or
// memory cannot be had.
extern "C" AEffect* pluginMain(HostCallback callback);

void effectOpen(AEffect* effect);
