// Library entry: remembers the module handle for the dialog and menu resources.
#include <windows.h>

HINSTANCE moduleHandle;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) moduleHandle = instance;
    return TRUE;
}
