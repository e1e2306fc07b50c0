/*
 * Resolves each host function by passing its name to the callback and storing the returned address
 * in a typed slot of HostApi. A null answer is stored as it is, and hostApiHasRequired then
 * decides whether the host will do.
 */
#include "shell/host_api.h"

// Passes a null effect, since the lookup runs before an instance exists.
static void* askHost(HostCallback callback, HostFunction function) {
    char* name = const_cast<char*>(kHostFunctionNames[function]);
    return reinterpret_cast<void*>(callback(nullptr, kHostLookupOpcode, kHostLookupIndex, 0, name, 0.0f));
}

template <typename Fn>
static void store(Fn* slot, void* address) {
    *slot = reinterpret_cast<Fn>(address);
}

void lookupHostApi(HostCallback callback, HostApi* api) {
    store(&api->db2Slider, askHost(callback, kDb2Slider));
    store(&api->slider2Db, askHost(callback, kSlider2Db));
    store(&api->resolveFn, askHost(callback, kResolveFn));
    store(&api->relativeFn, askHost(callback, kRelativeFn));
    store(&api->createSource, askHost(callback, kCreateSource));
    store(&api->filterList, askHost(callback, kFilterList));
    store(&api->iniFile, askHost(callback, kIniFile));
    store(&api->mainWindow, askHost(callback, kMainWindow));
    store(&api->isMediaExtension, askHost(callback, kIsMediaExtension));
}

// The other six slots may be null in an accepted HostApi.
bool hostApiHasRequired(const HostApi& api) { return api.db2Slider && api.slider2Db && api.createSource; }
