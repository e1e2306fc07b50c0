// The host's callback and functions as this process found them: filled by
// main when the host calls it, one set for every instance.
#pragma once
#include "abi/host_functions.h"

extern HostApi hostApi;
extern HostCallback hostCallback;
