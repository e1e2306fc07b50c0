// The host's way to the parameter values an instance holds.
#pragma once
#include <cstdint>

#include "abi/param_table.h"
#include "abi/vst_abi.h"

float getParameter(AEffect* effect, int32_t index);
void setParameter(AEffect* effect, int32_t index, float value);
