/*
 * Reads and writes parameter values under renderLock, ignoring a missing instance or an index out
 * of range. A write also requests a status refresh and notifies an open editor.
 */
#include "shell/params.h"

#include "engine/instance.h"

static bool validIndex(int32_t index) { return index >= 0 && index < kParamCount; }

float getParameter(AEffect* effect, int32_t index) {
    PluginInstance* inst = instanceOf(effect);
    if (!inst || !validIndex(index)) return 0;
    LockGuard hold(&inst->renderLock);
    return static_cast<float>(inst->paramValues[index]);
}

void setParameter(AEffect* effect, int32_t index, float value) {
    PluginInstance* inst = instanceOf(effect);
    if (!inst || !validIndex(index)) return;
    LockGuard hold(&inst->renderLock);
    inst->paramValues[index] = value;
    requestRefresh(inst, kRefreshStatus);
    // Loaded once, so the handle tested is the handle used.
    if (WindowHandle w = inst->editorWindow.load()) postWindowMessage(w, MSG_REFRESH_ALL);
}
