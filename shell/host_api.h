// Fetching the host's functions by name when the host calls main.
#pragma once
#include "abi/host_functions.h"

// Asks the callback for the nine functions in their fixed order.
void lookupHostApi(HostCallback callback, HostApi* api);
bool hostApiHasRequired(const HostApi& api);
