// "Export playlist...": the save-file dialog and its error box.
#include <windows.h>
#include <commdlg.h>

#include "editor/editor_window.h"
#include "editor/host_ini.h"
#include "playlist/m3u.h"

// The name of the previous export, offered again; shared by all instances.
static char exportFileName[2048];

void runExportCommand(PluginInstance* inst, HWND window) {
    char startFolder[2048];
    dialogStartFolder(startFolder, sizeof startFolder);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = "Playlists (*.M3U)\0*.m3u\0All files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = exportFileName;
    dialog.nMaxFile = sizeof exportFileName;
    dialog.lpstrInitialDir = startFolder;
    dialog.lpstrTitle = "Save playlist";
    dialog.lpstrDefExt = "";  // the selected filter's extension is added
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&dialog)) return;
    if (!exportPlaylist(inst, exportFileName)) MessageBoxA(window, kExportErrorText, kExportErrorCaption, MB_OK);
}
