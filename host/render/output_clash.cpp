/*
 * Decides whether two paths lead to one file, by the identity read from an open handle or, when
 * either file has none, by full path in upper case. outputClash applies this to the files a
 * command was given. MediaClashCheck applies it to media paths, comparing file names first so that
 * a path with another name costs no disk access. mediaClashInChunk walks a state chunk, hands the
 * item paths to that check and keeps the first clash.
 */
#include "host/render/output_clash.h"

#include <windows.h>

#include <cstdint>

#include "host/cli/file_messages.h"
#include "host/project/project.h"

namespace {

std::wstring upperWide(const std::string& ansi) {
    if (ansi.empty()) return std::wstring();
    // The first call only measures. Both calls pass the length, so no terminating null is counted
    // or written, and a failed conversion gives an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), &wide[0], n);
    if (!wide.empty()) CharUpperBuffW(&wide[0], DWORD(wide.size()));
    return wide;
}

std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // On success n is the length without the null; with too small a buffer it is the size needed,
    // which fails the second test. In that case, and on failure (0), the path is compared as it
    // was given.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : path;
}

// Both separators: a path the user typed may use either.
std::string fileNamePart(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct FileIdentity {
    bool known = false;
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
};

FileIdentity identityOf(const std::string& path) {
    FileIdentity id;
    // Access 0 asks for attributes only, and the share flags let the open succeed beside other
    // users of the file. Backup semantics are what allows a directory to be opened.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info;
    // An index of zero in both halves counts as no identity, which sends sameFile to the path
    // comparison.
    if (GetFileInformationByHandle(file, &info) && (info.nFileIndexHigh || info.nFileIndexLow)) {
        id.known = true;
        id.volume = info.dwVolumeSerialNumber;
        id.indexHigh = info.nFileIndexHigh;
        id.indexLow = info.nFileIndexLow;
    }
    CloseHandle(file);
    return id;
}

std::string clashText(const RoleFile& a, const RoleFile& b) {
    return a.role + " " + shownPath(a.path) + " and " + b.role + " " + shownPath(b.path) + " are the same file";
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    FileIdentity x = identityOf(a), y = identityOf(b);
    // File indexes are unique only within a volume, so the volume number has to match too. When
    // just one of the files can be opened, the path text decides.
    if (x.known && y.known) return x.volume == y.volume && x.indexHigh == y.indexHigh && x.indexLow == y.indexLow;
    return upperWide(fullPath(a)) == upperWide(fullPath(b));
}

std::string outputClash(const std::vector<RoleFile>& outputs, const std::vector<RoleFile>& inputs) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        // Starting at i + 1 compares each pair once and never an output with itself.
        for (size_t k = i + 1; k < outputs.size(); ++k)
            if (sameFile(outputs[i].path, outputs[k].path)) return clashText(outputs[i], outputs[k]);
        for (const RoleFile& input : inputs)
            if (sameFile(outputs[i].path, input.path)) return clashText(outputs[i], input);
    }
    return "";
}

MediaClashCheck::MediaClashCheck(const std::vector<RoleFile>& outputs) : outputs_(outputs) {
    for (const RoleFile& out : outputs_) names_.push_back(upperWide(fileNamePart(out.path)));
}

std::string MediaClashCheck::clashWith(const std::string& mediaPath) const {
    std::wstring name;
    for (size_t i = 0; i < outputs_.size(); ++i) {
        // Converted inside the loop, so with no outputs nothing is converted; later passes reuse
        // the name.
        if (name.empty()) name = upperWide(fileNamePart(mediaPath));
        // The name test comes first because sameFile opens both files.
        if (name != names_[i] || !sameFile(outputs_[i].path, mediaPath)) continue;
        return clashText(outputs_[i], RoleFile{mediaPath, "the media file"}) + " (an item of the project)";
    }
    return "";
}

namespace {

struct ChunkClash {
    const MediaClashCheck* check;
    std::string found;
};

void checkChunkItem(int32_t, const uint8_t* path, size_t length, void* context) {
    ChunkClash* clash = static_cast<ChunkClash*>(context);
    // The path comes with a length and is not assumed to end in a null. The callback returns
    // nothing and so cannot end the walk; after the first clash it skips the check for later
    // items.
    if (clash->found.empty()) clash->found = clash->check->clashWith(std::string(reinterpret_cast<const char*>(path), length));
}

}  // namespace

std::string mediaClashInChunk(const std::vector<RoleFile>& outputs, const uint8_t* chunk, size_t size) {
    MediaClashCheck check(outputs);
    ChunkClash clash{&check, ""};
    ChunkOutline outline;
    walkStateChunk(chunk, size, &outline, checkChunkItem, &clash, nullptr);
    return clash.found;
}
