#include "shell/host_api.h"

HostApi hostApi;
HostCallback hostCallback;

static void* askHost(HostCallback callback, const char* name) {
    return reinterpret_cast<void*>(callback(nullptr, kHostLookupOpcode, kHostLookupIndex, 0, const_cast<char*>(name), 0.0f));
}

template <typename Fn>
static void store(Fn* slot, void* address) {
    *slot = reinterpret_cast<Fn>(address);
}

void lookupHostApi(HostCallback callback, HostApi* api) {
    store(&api->DB2SLIDER, askHost(callback, "DB2SLIDER"));
    store(&api->SLIDER2DB, askHost(callback, "SLIDER2DB"));
    store(&api->resolve_fn, askHost(callback, "resolve_fn"));
    store(&api->relative_fn, askHost(callback, "relative_fn"));
    store(&api->PCM_Source_CreateFromFile, askHost(callback, "PCM_Source_CreateFromFile"));
    store(&api->plugin_getFilterList, askHost(callback, "plugin_getFilterList"));
    store(&api->get_ini_file, askHost(callback, "get_ini_file"));
    store(&api->GetMainHwnd, askHost(callback, "GetMainHwnd"));
    store(&api->IsMediaExtension, askHost(callback, "IsMediaExtension"));
}

bool hostApiHasRequired(const HostApi& api) {
    return api.DB2SLIDER && api.SLIDER2DB && api.PCM_Source_CreateFromFile;
}
