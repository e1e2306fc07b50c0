// The stand-in host's side of the VST boundary: the callback every plug-in
// instance gets, and the nine ZELMOR functions it hands out by name.
//
// Process-wide, as the plug-in's own record of its callback is: one set of
// switches and notes for all instances. Everything here runs on the host's
// user-interface thread (lookups at `main`, idle requests at effOpen,
// automation notices from the editor).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_functions.h"
#include "abi/vst_abi.h"

// The callback to pass to a plug-in's `main`. Answers the function lookup
// (opcode 0xdeadbeef, index 0xdeadf00d, ptr = the name) with the function's
// address, or 0 when it is switched off or unknown; notes audioMasterNeedIdle
// and audioMasterAutomate; answers 0 to everything else.
VstIntPtr standinHostCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);

// Makes the lookup answer 0 for `name`, as a host without that function
// does. False, and nothing changed, for a name the host does not know.
bool switchOffHostFunction(const char* name);
bool hostFunctionSwitchedOff(const char* name);

// Every function on again and the notes cleared.
void resetHostServices();

// What plug-ins asked of the host since the last reset.
struct HostNotes {
    int32_t needIdleCalls = 0;
    AEffect* lastNeedIdleEffect = nullptr;
    int32_t automateCalls = 0;
    int32_t lastAutomateIndex = -1;
    float lastAutomateValue = 0.0f;
    std::vector<std::string> lookups;  // every name asked for, in order, answered or not
};
const HostNotes& hostNotes();

// The INI file that get_ini_file names; standin-host.ini beside the
// program until set.
void setHostIniFile(const std::string& path);

// The window that GetMainHwnd answers; null until a window host sets one.
void setHostMainWindow(void* window);

// When on, each automation notice is also printed on stderr, and commands
// print the host notes when they end.
void setHostVerbose(bool verbose);
bool hostVerbose();

// The folder of the running program, with a trailing backslash.
std::string programFolder();

// The full Windows path of a path relative to the current folder; the path
// itself when it cannot be made full.
std::string fullPath(const std::string& path);
