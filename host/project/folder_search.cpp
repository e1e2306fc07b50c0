/*
 * Lists a folder and answers where a path really leads and whether it names a whole drive. Callers
 * pass paths in the ANSI code page; the listing widens them for the wide search call and hands
 * each name back in both forms. The functions share no state and can be called in any order.
 */
#include "host/project/folder_search.h"

#include <windows.h>

#include <algorithm>
#include <strings.h>

#include "host/cli/file_messages.h"
#include "host/cli/utf8_text.h"

bool listFolder(const std::string& folder, std::vector<FolderEntry>* entries, std::string* whyNot) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((wideFromAnsi(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // The root of an empty drive has not even a "." entry, so the search reports no file
        // found; that counts as an empty folder, not as an unreadable one.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return true;
        if (whyNot) *whyNot = "cannot read folder " + shownPath(folder) + ": " + systemReason(code);
        return false;
    }
    do {
        // This also drops "." and "..", which would send a recursive search back into the same
        // folder or up to its parent.
        if (found.cFileName[0] == L'.') continue;
        FolderEntry entry;
        std::wstring wide = found.cFileName;
        entry.namable = ansiFromWide(wide, &entry.name);
        entry.utf8Name = utf8FromWide(wide);
        entry.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries->push_back(entry);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Name order, so that a project made twice is the same.
    std::sort(entries->begin(), entries->end(), [](const FolderEntry& a, const FolderEntry& b) {
        return strcasecmp(a.utf8Name.c_str(), b.utf8Name.c_str()) < 0;
    });
    return true;
}

std::string resolvedPath(const std::string& path) {
    // No access asked for, only the name; folders open with the backup flag.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    char resolved[MAX_PATH * 4];
    DWORD n = GetFinalPathNameByHandleA(file, resolved, sizeof resolved, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(file);
    // On success n is the length without the terminator; when the buffer is too small it is the
    // size needed, so n must stay below the buffer's size. The text starts with "\\?\", which
    // suits comparing better than showing.
    return n > 0 && n < sizeof resolved ? std::string(resolved, n) : "";
}

bool isDriveRoot(const std::string& fullPath) {
    std::string path = fullPath;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (path.size() == 2 && path[1] == ':') return true;
    bool unc = fullPath.size() > 2 && (fullPath[0] == '\\' || fullPath[0] == '/') && (fullPath[1] == '\\' || fullPath[1] == '/');
    if (!unc) return path.empty();  // "\" of the current drive
    size_t server = path.find_first_of("\\/", 2);
    // "\\srv\share" has no separator after the one at index 5, so it is a root;
    // "\\srv\share\music" has another at 11, so it is not.
    return server == std::string::npos || path.find_first_of("\\/", server + 1) == std::string::npos;
}
