/*
 * The POSIX side of the media folder's file access: looks a path up, resolves its links and lists
 * a folder, with links followed throughout.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/control/media_path.h"

MediaPathKind mediaPathKind(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder and a link to nothing as
    // missing. Whatever else exists, devices included, counts as a file.
    if (stat(path.c_str(), &info) != 0) return MediaPathKind::missing;
    return S_ISDIR(info.st_mode) ? MediaPathKind::folder : MediaPathKind::file;
}

bool finalMediaPath(const std::string& path, std::string* final) {
    // Given a null buffer, realpath allocates the result, which must be freed here once copied.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    *final = resolved;
    std::free(resolved);
    return true;
}

bool listMediaFolder(const std::string& folder, std::vector<MediaEntry>* entries, std::string* whyNot) {
    entries->clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        *whyNot = std::string("cannot read the folder: ") + std::strerror(errno);
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries->push_back({name, mediaPathKind(folder + "/" + name) == MediaPathKind::folder});
    }
    closedir(dir);
    std::sort(entries->begin(), entries->end(), [](const MediaEntry& a, const MediaEntry& b) {
        // Folders come first whatever their names; within a kind the order is by bytes, so "Zoo"
        // stands before "apple".
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    return true;
}
