// A host for the render benchmarks: the plug-in made through its entry
// (the DLL in the 32-bit build, the same code linked in natively) with a
// host callback whose sources behave like a host's: each holds its decoded
// audio, allocated and filled when opened, copies from it on every read and
// frees it when destroyed.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/host_functions.h"

constexpr double kBenchRate = 44100.0;
constexpr int32_t kRotationItems = 64;

// Set by a source on its first read: the block that reads a new source is
// the block with a switch.
extern bool newSourceRead;

// Time-stamp ticks spent inside the sources' reads, summed: what the
// source costs, apart from what the render itself does.
extern uint64_t sourceReadTicks;

// A source for "item N", N picking its length (a little over a second).
MediaSource* openItem(int32_t n);

// The callback to hand the plug-in's entry: answers the host-function
// lookup, with sources opened as above.
VstIntPtr benchHostCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);

using MainFn = AEffect* (*)(HostCallback);
// Null when the DLL cannot be loaded.
MainFn pluginEntry();

// The state chunk of kRotationItems normal items with random at 0, so that
// they rotate in order; built by the portable code in this program.
std::vector<uint8_t> rotationChunk();
