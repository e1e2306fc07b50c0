/*
 * Walks a folder tree and appends the accepted files to a queue. Opening a scan already loads its
 * first entry; scanFolder then alternates between handing the current entry to scanEntry and
 * fetching the next. For a subfolder scanEntry opens a scan of its own and calls scanFolder again.
 * Each scan that opened must be closed to release its search handle and path buffer.
 */
#include "editor/folder_scan.h"

#include <cstdlib>
#include <cstring>

#include "engine/host_link.h"

// "a.b\song" gives "song" and "song.mp3" gives "mp3"; a name ending in a dot gives an empty
// string, not null.
const char* extensionOf(const char* name) {
    const char* after = nullptr;
    for (const char* c = name; *c; ++c)
        if (*c == '.' || *c == '\\' || *c == '/') after = c + 1;
    return after;
}

bool hostAcceptsMedia(const char* name) {
    const char* extension = extensionOf(name);
    // Only the low byte of the host's answer counts.
    return extension && hostApi.isMediaExtension && (hostApi.isMediaExtension(extension, false) & 0xff);
}

static const char* folderText(const FolderScan* scan) { return static_cast<const char*>(scan->folder.data); }
// usedBytes includes the ending NUL.
static int32_t folderLength(const FolderScan* scan) { return scan->folder.usedBytes - 1; }

bool openFolderScan(FolderScan* scan, const char* folder, int32_t length) {
    initGrowBuffer(&scan->folder, 4096);
    scan->search = INVALID_HANDLE_VALUE;
    const char nul = 0;
    // Three bytes: the separator, the star and the NUL that ends the search pattern.
    if (!appendBytes(&scan->folder, folder, length) || !appendBytes(&scan->folder, "\\*", 3)) {
        releaseGrowBuffer(&scan->folder);
        return false;
    }
    scan->search = FindFirstFileA(folderText(scan), &scan->entry);
    // Turns the pattern back into the plain folder: for "C:\a" the used size goes from 7 to 4,
    // then to 5 with the new NUL.
    resize(&scan->folder, length);
    appendBytes(&scan->folder, &nul, 1);  // cannot fail: shrinking
    if (scan->search == INVALID_HANDLE_VALUE) {
        releaseGrowBuffer(&scan->folder);
        return false;
    }
    return true;
}

void closeFolderScan(FolderScan* scan) {
    if (scan->search != INVALID_HANDLE_VALUE) FindClose(scan->search);
    scan->search = INVALID_HANDLE_VALUE;
    releaseGrowBuffer(&scan->folder);
}

// folder\name in a fresh allocation, or null.
static char* joinName(const FolderScan* scan, const char* name) {
    int32_t length = folderLength(scan);
    size_t nameLength = std::strlen(name);
    char* path = static_cast<char*>(std::malloc(length + nameLength + 2));
    if (!path) return nullptr;
    std::memcpy(path, folderText(scan), length);
    path[length] = '\\';
    std::memcpy(path + length + 1, name, nameLength + 1);
    return path;
}

static int32_t scanEntry(PlayQueue* queue, const FolderScan* scan) {
    const char* name = scan->entry.cFileName;
    if (name[0] == '.') return 0;  // ".", ".." and hidden names alike
    char* path = nullptr;
    if (!(scan->entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!hostAcceptsMedia(name)) return 0;
        path = joinName(scan, name);
        // After a successful append the queue holds path, so it is freed only on the other way
        // out.
        if (path && append(queue, path)) return 1;
        std::free(path);
        return 0;
    }
    path = joinName(scan, name);
    if (!path) return 0;
    // Each level has its own entry and handle, so the outer search continues undisturbed.
    FolderScan inner;
    int32_t added = 0;
    if (openFolderScan(&inner, path, (int32_t)std::strlen(path))) {
        added = scanFolder(queue, &inner);
        closeFolderScan(&inner);
    }
    std::free(path);
    return added;
}

int32_t scanFolder(PlayQueue* queue, FolderScan* scan) {
    int32_t added = 0;
    // The body runs before the first fetch, which would otherwise overwrite the entry found on
    // opening.
    do added += scanEntry(queue, scan);
    while (FindNextFileA(scan->search, &scan->entry));
    return added;
}
