#include "host/item_list.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/file_messages.h"
#include "host/host_services.h"
#include "host/media/wav_source.h"

namespace {

constexpr int kMaxNesting = 8;  // playlists naming playlists, folders in playlists
const char kCategoryTag[] = "#SEMBROLINAT_CAT=";

bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

bool endsWith(const std::string& text, const char* end) {
    size_t n = std::strlen(end);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

bool isFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isAbsolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// As the editor's drop takes a folder's files: by the host's media test on
// the text after the last dot, names starting with a dot left out.
bool isMediaName(const std::string& name) {
    size_t dot = name.find_last_of('.');
    return dot != std::string::npos && dot + 1 < name.size() && isPlayableExtension(name.c_str() + dot + 1);
}

struct FolderEntry {
    std::string name;
    bool folder;
};

// A folder's entries in name order, so that a project made twice is the same.
bool listFolder(const std::string& folder, std::vector<FolderEntry>* entries, std::string* whyNot) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return true;
        return fail(whyNot, "cannot read folder " + shownPath(folder) + ": " + systemReason(code));
    }
    do {
        if (found.cFileName[0] == '.') continue;
        entries->push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
    return true;
}

int addFolder(const std::string& folder, int queue, ItemList* list, int depth, std::string* whyNot) {
    std::vector<FolderEntry> entries;
    if (!listFolder(folder, &entries, whyNot)) return -1;
    int added = 0;
    for (const FolderEntry& entry : entries) {
        std::string path = folder + "\\" + entry.name;
        if (entry.folder) {
            if (depth >= 64) continue;  // a loop of links
            int inner = addFolder(path, queue, list, depth + 1, whyNot);
            if (inner < 0) return -1;
            added += inner;
        } else if (isMediaName(entry.name)) {
            list->queues[queue].push_back(path);
            ++added;
        }
    }
    return added;
}

bool readWholeFile(const std::string& path, std::string* bytes, std::string* whyNot) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(whyNot, "cannot read playlist " + shownPath(path) + ": " + systemReason(GetLastError()));
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20);
    if (!ok) {
        CloseHandle(file);
        return fail(whyNot, "cannot read playlist " + shownPath(path) + ": larger than 64 MiB");
    }
    bytes->resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = bytes->empty() || (ReadFile(file, &(*bytes)[0], DWORD(bytes->size()), &got, nullptr) && got == bytes->size());
    DWORD code = GetLastError();
    CloseHandle(file);
    return ok || fail(whyNot, "cannot read playlist " + shownPath(path) + ": " + systemReason(code));
}

// UTF-8 text in the ANSI code page the plug-in's paths are held in; false
// when a character has no place there.
bool utf8ToAnsi(const std::string& text, std::string* ansi) {
    int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (wide <= 0) return false;
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &w[0], wide);
    BOOL lost = FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) return false;
    ansi->assign(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), wide, &(*ansi)[0], n, nullptr, nullptr);
    return true;
}

bool addWord(const std::string& word, int queue, ItemList* list, int nesting, std::string* whyNot);

bool addPlaylist(const std::string& path, int queue, ItemList* list, int nesting, std::string* whyNot) {
    if (nesting >= kMaxNesting) {
        list->warnings.push_back("playlists nested too deep at " + shownPath(path) + "; left out");
        return true;
    }
    std::string bytes;
    if (!readWholeFile(path, &bytes, whyNot)) return false;
    bool utf8 = endsWith(path, ".m3u8") || bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    size_t before = list->queues[0].size() + list->queues[1].size();
    for (const PlaylistEntry& entry : playlistEntries(bytes, queue)) {
        std::string text = entry.text;
        if (utf8 && !utf8ToAnsi(entry.text, &text)) {
            list->warnings.push_back("playlist " + shownPath(path) + ": " + shownPath(entry.text) +
                                     " cannot be named in this system's code page; left out");
            continue;
        }
        if (!addWord(isAbsolute(text) ? text : folder + text, entry.queue, list, nesting + 1, whyNot)) return false;
    }
    if (list->queues[0].size() + list->queues[1].size() == before)
        list->warnings.push_back("playlist " + shownPath(path) + " names no items");
    return true;
}

bool addWord(const std::string& word, int queue, ItemList* list, int nesting, std::string* whyNot) {
    std::string path = fullPath(word);
    if (isFolder(path)) {
        while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
        int added = addFolder(path, queue, list, 0, whyNot);
        if (added < 0) return false;
        if (added == 0) list->warnings.push_back("folder " + shownPath(path) + " holds no media files");
        return true;
    }
    if (isPlaylistName(path)) return addPlaylist(path, queue, list, nesting, whyNot);
    list->queues[queue].push_back(path);
    return true;
}

}  // namespace

bool isPlaylistName(const std::string& path) { return endsWith(path, ".m3u") || endsWith(path, ".m3u8"); }

bool addItems(const std::string& word, int queue, ItemList* list, std::string* whyNot) {
    if (word.empty()) return fail(whyNot, "an empty item name");
    return addWord(word, queue, list, 0, whyNot);
}

std::vector<PlaylistEntry> playlistEntries(const std::string& bytes, int firstQueue) {
    std::vector<PlaylistEntry> entries;
    int category = firstQueue;
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (line[first] == '#') {
            if (strncasecmp(line.c_str() + first, kCategoryTag, sizeof kCategoryTag - 1) == 0)
                category = std::atoi(line.c_str() + first + sizeof kCategoryTag - 1);
            continue;
        }
        if (category == 0 || category == 1) entries.push_back({line, category});
    }
    return entries;
}
