// effEditOpen and effEditClose: one editor window per instance.
#include <windows.h>
#include <commctrl.h>

#include "editor/editor_window.h"
#include "editor/resource_ids.h"
#include "shell/dispatcher.h"

VstIntPtr editorOpen(AEffect* effect, void* parentWindow) {
    PluginInstance* inst = instanceOf(effect);
    if (!inst) return 0;
    // The list view's class; hosts usually have it registered already.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    if (HWND old = static_cast<HWND>(inst->editorWindow.load())) DestroyWindow(old);
    // The window stores itself in editorWindow during WM_INITDIALOG.
    HWND window = CreateDialogParamA(moduleHandle, MAKEINTRESOURCEA(IDD_EDITOR), static_cast<HWND>(parentWindow),
                                     editorDialogProc, reinterpret_cast<LPARAM>(inst));
    return window ? 1 : 0;
}

void editorClose(AEffect* effect) {
    PluginInstance* inst = instanceOf(effect);
    if (!inst) return;
    if (HWND window = static_cast<HWND>(inst->editorWindow.load())) DestroyWindow(window);
}
