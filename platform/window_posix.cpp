/*
 * Passes each window request to its hook and drops it when that hook is null, so callers need no
 * check.
 */
#include "platform/window.h"

WindowHooks windowHooks;

void postWindowMessage(WindowHandle window, uint32_t message) {
    if (windowHooks.post) windowHooks.post(window, message);
}
void sendWindowMessage(WindowHandle window, uint32_t message) {
    if (windowHooks.send) windowHooks.send(window, message);
}
void destroyEditorWindow(WindowHandle window) {
    if (windowHooks.destroy) windowHooks.destroy(window);
}
