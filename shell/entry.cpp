/*
 * Builds an instance in raw memory and hands the host the AEffect embedded in it. The host's
 * functions are fetched and checked before the allocation, so a refusal leaves nothing to free.
 */
#include "shell/entry.h"

#include <cstdlib>

#include "engine/host_link.h"
#include "engine/instance.h"
#include "engine/render.h"
#include "shell/dispatcher.h"
#include "shell/host_api.h"
#include "shell/params.h"

// Adds nothing to the outputs; the slot is filled so that a host calling it does not jump through
// null.
static void processAccumulating(AEffect*, float**, float**, int32_t) {}

static void fillEffect(PluginInstance* inst) {
    AEffect& e = inst->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.process = processAccumulating;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numPrograms = 1;
    e.numParams = kParamCount;
    e.numInputs = 0;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    e.user = inst;
    e.uniqueID = fourCharCode("qzvt");
    e.version = 1100;
    e.processReplacing = processReplacing;
}

extern "C" AEffect* pluginMain(HostCallback callback) {
    hostCallback = callback;  // one callback per process; the latest call wins
    std::srand(tickCountMs());
    if (callback) lookupHostApi(callback, &hostApi);
    if (!hostApiHasRequired(hostApi)) return nullptr;

    auto* inst = static_cast<PluginInstance*>(std::malloc(sizeof(PluginInstance)));
    if (!inst) return nullptr;
    // Must come first: malloc leaves the fields unset, and the defaults below are written over the
    // initialized state.
    initInstance(inst);
    for (int i = 0; i < kParamCount; ++i) inst->paramValues[i] = normalizeParam(i, paramSpecs[i].defaultValue);
    fillEffect(inst);
    requestRefresh(inst, kRefreshStatus);
    return &inst->effect;
}

void effectOpen(AEffect* effect) {
    // Sent on open because the host has no AEffect to match the request with until pluginMain
    // returns.
    if (hostCallback) hostCallback(effect, audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
}
