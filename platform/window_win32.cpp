/*
 * A set hook replaces the Windows call entirely. Without one, posting returns at once, sending
 * waits for the window to handle the message, and destroying must happen on the window's own
 * thread.
 */
#include "platform/window.h"

#include <windows.h>

WindowHooks windowHooks;

void postWindowMessage(WindowHandle window, uint32_t message) {
    if (windowHooks.post) windowHooks.post(window, message);
    else PostMessageA(static_cast<HWND>(window), message, 0, 0);
}
void sendWindowMessage(WindowHandle window, uint32_t message) {
    if (windowHooks.send) windowHooks.send(window, message);
    else SendMessageA(static_cast<HWND>(window), message, 0, 0);
}
void destroyEditorWindow(WindowHandle window) {
    if (windowHooks.destroy) windowHooks.destroy(window);
    else DestroyWindow(static_cast<HWND>(window));
}
