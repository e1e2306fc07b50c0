#include "platform/window.h"

#include <windows.h>

void postWindowMessage(WindowHandle window, uint32_t message) { PostMessageA(static_cast<HWND>(window), message, 0, 0); }
void sendWindowMessage(WindowHandle window, uint32_t message) { SendMessageA(static_cast<HWND>(window), message, 0, 0); }
void destroyEditorWindow(WindowHandle window) { DestroyWindow(static_cast<HWND>(window)); }
