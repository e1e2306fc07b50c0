// Paths a page names under the media folder (--control-media DIR): taken
// apart by name and never let out of the folder, not through a link either
// (a link that stays inside it is followed).
#pragma once
#include <string>
#include <vector>

// The parts of a relative path, "/" and "\" both separating; empty parts
// and "." dropped. False, with a reason, for an absolute path, a drive or
// stream name (":"), "..", or a control character.
bool splitMediaPath(const std::string& relative, std::vector<std::string>* parts, std::string* whyNot);

enum class MediaPathKind { missing, file, folder };

struct MediaEntry {
    std::string name;
    bool folder = false;
};

// The platform's part, in the code page's text (UTF-8 on POSIX).
constexpr char kMediaSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif
MediaPathKind mediaPathKind(const std::string& path);
// The path with every link followed, as the system resolves it; false when
// it cannot be opened.
bool finalMediaPath(const std::string& path, std::string* final);
// Names in the folder, folders first then files, each by name; "." and
// ".." left out.
bool listMediaFolder(const std::string& folder, std::vector<MediaEntry>* entries, std::string* whyNot);

// Root joined with the parts, existing, and inside the root once links are
// followed. False, with a reason the page can show.
bool resolveMediaPath(const std::string& root, const std::string& relative, std::string* full, MediaPathKind* kind,
                      std::string* whyNot);
