/*
 * The Windows side of the media folder's file access, through the ANSI calls: attributes tell the
 * kind, an open handle gives the resolved path, and a find search lists a folder.
 */
#include <windows.h>

#include <algorithm>

#include "host/control/media_path.h"

MediaPathKind mediaPathKind(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return MediaPathKind::missing;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? MediaPathKind::folder : MediaPathKind::file;
}

// Wine follows Unix links here as Windows follows its own.
bool finalMediaPath(const std::string& path, std::string* final) {
    // No access rights are asked for, as the handle only serves to query the name;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a folder.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char text[MAX_PATH * 4];
    DWORD n = GetFinalPathNameByHandleA(file, text, sizeof text, 0);
    CloseHandle(file);
    // On success n is the length without the null; when the buffer is too small it is the size
    // needed, so n >= sizeof text means nothing usable was written.
    if (n == 0 || n >= sizeof text) return false;
    *final = text;
    return true;
}

bool listMediaFolder(const std::string& folder, std::vector<MediaEntry>* entries, std::string* whyNot) {
    entries->clear();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        *whyNot = "cannot read the folder";
        return false;
    }
    // FindFirstFileA has already filled in the first entry, so it is handled before the next is
    // fetched.
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        entries->push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(entries->begin(), entries->end(), [](const MediaEntry& a, const MediaEntry& b) {
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    return true;
}
