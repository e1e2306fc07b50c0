// The few window operations the portable logic asks of the editor's window.
// Win32 builds call the real functions unless a hook is set; native builds
// have no windows and only call the hooks. Tests set hooks to watch them.
#pragma once
#include <cstdint>

using WindowHandle = void*;

void postWindowMessage(WindowHandle window, uint32_t message);
void sendWindowMessage(WindowHandle window, uint32_t message);
void destroyEditorWindow(WindowHandle window);

struct WindowHooks {
    void (*post)(WindowHandle, uint32_t) = nullptr;
    void (*send)(WindowHandle, uint32_t) = nullptr;
    void (*destroy)(WindowHandle) = nullptr;
};
extern WindowHooks windowHooks;
