// The recursive search of a dropped folder for media files.
#pragma once
#include <windows.h>

#include "engine/grow_buffer.h"
#include "engine/play_queue.h"

struct FolderScan {
    WIN32_FIND_DATAA entry;  // the current directory entry
    HANDLE search;           // INVALID_HANDLE_VALUE when none is open
    GrowBuffer folder;       // NUL-ended path without a trailing separator
};

// Opens a search of folder\* ; false (scan released) when it does not open.
bool openFolderScan(FolderScan* scan, const char* folder, int32_t length);
void closeFolderScan(FolderScan* scan);

// Walks the open search from its current entry on, depth first, appending
// every file the host accepts; names starting with "." are skipped.
// Returns the number of items appended.
int32_t scanFolder(PlayQueue* queue, FolderScan* scan);

// The text after the last ".", "\" or "/" of a name; null without one.
const char* extensionOf(const char* name);
// False also when the host offers no IsMediaExtension.
bool hostAcceptsMedia(const char* name);
