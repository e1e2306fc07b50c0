// Files and folders dropped on the editor: media files to the normal queue,
// folders searched recursively.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/editor_window.h"
#include "editor/folder_scan.h"

// Opening the file is the test, so one that exists but cannot be read is turned away too.
static bool opensForReading(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

static int32_t addDroppedFolder(PluginInstance* inst, const char* name) {
    int32_t length = (int32_t)std::strlen(name);
    // "C:\" becomes "C:", and openFolderScan then searches "C:\*" without a doubled separator.
    if (length > 0 && (name[length - 1] == '\\' || name[length - 1] == '/')) --length;
    FolderScan scan;
    // -1 says the name did not open as a folder, while 0 is a folder that added nothing.
    if (!openFolderScan(&scan, name, length)) return -1;
    int32_t added = scanFolder(&inst->queues[0], &scan);
    closeFolderScan(&scan);
    return added;
}

static int32_t addDroppedName(PluginInstance* inst, const char* name) {
    // The folder attempt comes first; only a name that fails it is tried as a media file.
    int32_t added = addDroppedFolder(inst, name);
    if (added >= 0) return added;
    if (!hostAcceptsMedia(name) || !opensForReading(name)) return 0;
    Item item = newItem(name);
    if (item && append(&inst->queues[0], item)) return 1;
    // Still owned here because append did not take it; a null item is harmless to free.
    std::free(item);
    return 0;
}

void handleDroppedFiles(PluginInstance* inst, HWND window, HDROP drop) {
    UINT names = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    int32_t added = 0;
    char name[4096];
    for (UINT i = 0; i < names; ++i) {
        if (!DragQueryFileA(drop, i, name, sizeof name) || !name[0]) continue;
        added += addDroppedName(inst, name);
    }
    // Releases the drop's memory, so it has to follow the last query.
    DragFinish(drop);
    if (added > 0) SendMessageA(window, MSG_REFRESH_LIST, 0, 0);
}
