// "Add media..." and "Add playlist...": the open-file dialog and its result.
#include "editor/add_media.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdlib>
#include <cstring>

#include "editor/editor_window.h"
#include "editor/host_ini.h"
#include "engine/host_link.h"
#include "playlist/m3u.h"

constexpr int kResultBytes = 262144;
static const char kAnyFileFilter[] = "*.*\0*.*\0";
// The text stays as it always was; the pattern also shows UTF-8 playlists.
static const char kPlaylistFilter[] = "Playlists (*.M3U)\0*.m3u;*.m3u8\0All files (*.*)\0*.*\0";

static void addChosenFile(PluginInstance* inst, const char* path) {
    if (isPlaylistName(path)) {
        readPlaylist(inst, path);
        return;
    }
    if (Item item = newItem(path))
        if (!append(&inst->queues[0], item)) std::free(item);
}

static void rememberFolderOfFile(const char* path) {
    char folder[kLastFolderBytes];
    lstrcpynA(folder, path, sizeof folder);
    char* cut = folder;  // an empty value for a path without a separator
    for (char* c = folder; *c; ++c)
        if (*c == '\\' || *c == '/') cut = c;
    *cut = 0;
    storeLastFolder(folder);
}

void addChosenFiles(PluginInstance* inst, const char* result) {
    const char* first = result;
    const char* name = first + std::strlen(first) + 1;
    if (!*name) {
        rememberFolderOfFile(first);
        addChosenFile(inst, first);
        return;
    }
    storeLastFolder(first);
    size_t folderLength = std::strlen(first);
    bool endsInSeparator = folderLength && (first[folderLength - 1] == '\\' || first[folderLength - 1] == '/');
    for (; *name; name += std::strlen(name) + 1) {
        size_t nameLength = std::strlen(name);
        char* path = static_cast<char*>(std::malloc(folderLength + nameLength + 2));
        if (!path) continue;
        std::memcpy(path, first, folderLength);
        size_t at = folderLength;
        if (!endsInSeparator) path[at++] = '\\';  // a drive root already ends in one
        std::memcpy(path + at, name, nameLength + 1);
        addChosenFile(inst, path);
        std::free(path);
    }
}

void runAddCommand(PluginInstance* inst, HWND window, bool playlists) {
    char* result = static_cast<char*>(std::calloc(kResultBytes, 1));
    if (!result) return;
    char startFolder[2048];
    dialogStartFolder(startFolder, sizeof startFolder);
    const char* mediaFilter = hostApi.filterList ? hostApi.filterList() : nullptr;

    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = playlists ? kPlaylistFilter : mediaFilter ? mediaFilter : kAnyFileFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = result;
    dialog.nMaxFile = kResultBytes - 1;
    dialog.lpstrInitialDir = startFolder;
    dialog.lpstrTitle = playlists ? "Add playlist(s)" : "Add media file(s):";
    dialog.lpstrDefExt = "";
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    // The open dialog moves the current directory to the chosen folder even
    // with OFN_NOCHANGEDIR. Relative playlist entries are looked for from
    // there first, as always; the host gets its own directory back once the
    // command has finished.
    char current[2048];
    DWORD kept = GetCurrentDirectoryA(sizeof current, current);
    if (GetOpenFileNameA(&dialog)) {
        addChosenFiles(inst, result);
        SendMessageA(window, MSG_REFRESH_LIST, 0, 0);
    }
    if (kept > 0 && kept < sizeof current) SetCurrentDirectoryA(current);
    std::free(result);
}
