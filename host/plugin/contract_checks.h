// The host's contract with the plug-in, checked as the plug-in uses the media
// sources the host hands it: no operation after destroy, destroy once and
// never on the audio thread or inside a render, read requests laid down as
// the host documents them and no larger than the block being rendered, and
// no source left once the last instance is closed.
//
// On by default in every program of the host (startContractChecks at
// start). A breach goes to the handler; without one it is printed on stderr
// and the program ends with exit code 3, since the plug-in's memory can no
// longer be trusted.
#pragma once
#include <cstdint>

#include "abi/host_functions.h"

constexpr int kContractBreachExitCode = 3;

using ContractBreachFn = void (*)(const char* what);

// Call before any source is opened: the last destroyed sources stay as
// tombstones from now on so that later calls on them are caught, not
// undefined.
void startContractChecks();
bool contractChecksOn();

// Null: print and exit. Tests set a handler that records the breach.
void setContractBreachHandler(ContractBreachFn handler);
void reportContractBreach(const char* what);

// The calling thread is one of the host's audio threads from now on.
void markAudioThread();
bool onAudioThread();

// Around every processReplacing call: the frames the plug-in is given and
// the sample rate last announced to it with effSetSampleRate.
void beginRenderContract(int32_t sampleFrames, float announcedRate);
void endRenderContract();

// Read by the tracked sources. checkReadRequest reports the first fault of
// the request and returns false when the source must not serve it;
// noteFramesServed counts what the block has been given so far.
bool checkReadRequest(const SourceBlock* request);
void noteFramesServed(int32_t frames);
// False, after reporting, when destroy comes from the wrong place.
bool checkDestroyPlace();

// Instances made and closed; the last close with a tracked source still
// alive is a breach.
void noteInstanceCreated();
void noteInstanceClosed();
int32_t openInstanceCount();

// Frees the tombstones of tracked sources. Only when no instance
// can still hold a source pointer.
void releaseSourceTombstones();
