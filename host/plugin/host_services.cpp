/*
 * Answers the plug-in's calls to the host. standinHostCallback either hands out a function address
 * by name or counts the idle and automation calls in notes. The functions handed out read settings
 * kept here, such as the ini path and main window, which the host program changes through the
 * setters. Single functions can be switched off, so that a lookup answers as if the host did not
 * have them.
 */
#include "host/plugin/host_services.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "abi/host_functions.h"
#include "host/media/media_source.h"
#include "host/plugin/tracked_source.h"

namespace {

// Indexed like kFunctions. Starts all false, so every function is available at first.
bool switchedOff[kHostFunctionCount];
HostNotes notes;
std::string iniFile;
void* mainWindow = nullptr;
bool verbose = false;

// The host's volume fader: 0..1000, linear in dB from -150 dB to +12 dB.
constexpr double kFaderLowDb = -150.0, kFaderHighDb = 12.0, kFaderSteps = 1000.0;

// 0 dB gives 150 / 162 * 1000, about 925.9. Values outside the range are clamped to 0 or 1000.
double db2slider(double db) {
    double s = (db - kFaderLowDb) / (kFaderHighDb - kFaderLowDb) * kFaderSteps;
    return s < 0 ? 0 : s > kFaderSteps ? kFaderSteps : s;
}

// Does not clamp: 500 gives -69 dB, and 1100 would give 28.2 dB. It therefore undoes db2slider
// only within the fader's range.
double slider2db(double slider) { return kFaderLowDb + slider / kFaderSteps * (kFaderHighDb - kFaderLowDb); }

// Both copy into the caller's buffer of `size` bytes, always terminated.
void resolveFn(const char* in, char* out, int size) {
    if (!out || size <= 0) return;
    std::snprintf(out, size, "%s", in ? fullPath(in).c_str() : "");
}

// Copies the path unchanged, cut to fit the buffer; a null path gives an empty string.
void relativeFn(const char* in, char* out, int size) {
    if (out && size > 0) std::snprintf(out, size, "%s", in ? in : "");
}

const char* filterList() {
    // Built on the first call and kept, so the returned pointer stays valid between calls.
    static const std::string list = mediaFilterList();
    return list.c_str();
}

const char* iniFilePath() {
    // The default is filled in on first use. The pointer returned points into iniFile, so a later
    // setHostIniFile can invalidate it.
    if (iniFile.empty()) iniFile = programFolder() + "standin-host.ini";
    return iniFile.c_str();
}

void* getMainHwnd() { return mainWindow; }

uint8_t isMediaExtension(const char* extension, bool /*wantOthers*/) {
    return extension && isPlayableExtension(extension) ? 1 : 0;
}

// In the order of kHostFunctionNames.
void* const kFunctions[kHostFunctionCount] = {
    (void*)db2slider,  (void*)slider2db,   (void*)resolveFn,   (void*)relativeFn,       (void*)openTrackedSource,
    (void*)filterList, (void*)iniFilePath, (void*)getMainHwnd, (void*)isMediaExtension,
};

int functionIndex(const char* name) {
    HostFunction f = hostFunctionNamed(name);
    return f == kHostFunctionCount ? -1 : f;
}

VstIntPtr lookUp(const char* name) {
    // Noted before the outcome is known, so unknown and switched-off names are recorded too.
    notes.lookups.push_back(name);
    int i = functionIndex(name);
    if (i < 0 || switchedOff[i]) return 0;
    return reinterpret_cast<VstIntPtr>(kFunctions[i]);
}

}  // namespace

VstIntPtr standinHostCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    // The lookup is told by opcode and index; the effect is null when it comes from `main`.
    if (opcode == kHostLookupOpcode && index == kHostLookupIndex) return ptr ? lookUp(static_cast<const char*>(ptr)) : 0;
    switch (opcode) {
    case audioMasterNeedIdle:
        ++notes.needIdleCalls;
        notes.lastNeedIdleEffect = effect;
        return 0;
    case audioMasterAutomate:
        ++notes.automateCalls;
        notes.lastAutomateIndex = index;
        notes.lastAutomateValue = opt;
        if (verbose) std::fprintf(stderr, "host: automate parameter %d = %g\n", (int)index, (double)opt);
        return 0;
    default:
        return 0;
    }
}

bool switchOffHostFunction(const char* name) {
    int i = name ? functionIndex(name) : -1;
    if (i < 0) return false;
    // Affects later lookups only; an address the plug-in already holds keeps working.
    switchedOff[i] = true;
    return true;
}

bool hostFunctionSwitchedOff(const char* name) {
    int i = name ? functionIndex(name) : -1;
    return i >= 0 && switchedOff[i];
}

// Leaves the ini path, main window and verbose setting as they are.
void resetHostServices() {
    for (bool& off : switchedOff) off = false;
    notes = HostNotes{};
}

const HostNotes& hostNotes() { return notes; }

void setHostIniFile(const std::string& path) { iniFile = path; }

void setHostMainWindow(void* window) { mainWindow = window; }

void setHostVerbose(bool on) { verbose = on; }

bool hostVerbose() { return verbose; }

std::string programFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A failed call returns 0 and a cut-off path returns MAX_PATH; both give an empty path and so
    // the current folder.
    std::string folder(path, n < MAX_PATH ? n : 0);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : folder.substr(0, slash + 1);
}

std::string fullPath(const std::string& path) {
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // When the buffer is too small the call returns the size it needs, so a path that does not fit
    // comes back as it was given.
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
}
