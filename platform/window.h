// The few window operations the portable logic asks of the editor's window.
// Win32 builds call the real functions; native builds route them to hooks
// that tests can watch (no window exists there).
#pragma once
#include <cstdint>

using WindowHandle = void*;

void postWindowMessage(WindowHandle window, uint32_t message);
void sendWindowMessage(WindowHandle window, uint32_t message);
void destroyEditorWindow(WindowHandle window);

#ifndef _WIN32
struct WindowHooks {
    void (*post)(WindowHandle, uint32_t) = nullptr;
    void (*send)(WindowHandle, uint32_t) = nullptr;
    void (*destroy)(WindowHandle) = nullptr;
};
extern WindowHooks windowHooks;
#endif
