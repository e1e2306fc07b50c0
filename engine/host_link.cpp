/*
 * Holds the host pointers that all instances share; hostCallback starts null.
 */
#include "engine/host_link.h"

HostApi hostApi;
HostCallback hostCallback;
