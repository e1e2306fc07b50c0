// Before a command writes anything: no output may be the same file as
// another output, as the project it reads, or as a media file the project
// names, or the write would destroy it. Files that exist are compared by
// identity (volume and file index), so another spelling, a link or a
// mounted folder is seen through; files not made yet by their full path,
// in any letter case.
#pragma once
#include <string>
#include <vector>

struct RoleFile {
    std::string path;
    std::string role;  // "the WAV file", "the log", "the project" ...
};

// Whether two paths name the same file (as above).
bool sameFile(const std::string& a, const std::string& b);

// "the WAV file X and the log Y are the same file" for the first output that
// is another output or one of `inputs`; empty when none is.
std::string outputClash(const std::vector<RoleFile>& outputs, const std::vector<RoleFile>& inputs);

// The same for media files, which may be many: only a media file whose name
// is an output's name is looked at on the disk (so a hard link under another
// name goes unseen).
class MediaClashCheck {
public:
    explicit MediaClashCheck(const std::vector<RoleFile>& outputs);
    // Empty, or "the WAV file X and the media file Y (an item of the project) are the same file".
    std::string clashWith(const std::string& mediaPath) const;

private:
    std::vector<RoleFile> outputs_;
    std::vector<std::wstring> names_;  // each output's file name, upper case
};

// The media files a state chunk names, checked against the outputs; empty
// when none clashes.
std::string mediaClashInChunk(const std::vector<RoleFile>& outputs, const uint8_t* chunk, size_t size);
