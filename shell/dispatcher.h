#pragma once
#include "abi/vst_abi.h"

VstIntPtr dispatcher(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);

// The editor opcodes; the Win32 editor supplies them, native builds answer 0.
VstIntPtr editorOpen(AEffect* effect, void* parentWindow);
void editorClose(AEffect* effect);
