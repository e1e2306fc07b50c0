// Folders as new-project searches them: entries read in UTF-16, so that a
// name the ANSI code page cannot hold is seen instead of turning into "?",
// and files and folders known by where their links lead, so that a link
// back up is seen.
#pragma once
#include <string>
#include <vector>

struct FolderEntry {
    std::string name;      // in the ANSI code page, when it can be named there
    std::string utf8Name;  // always
    bool folder;
    bool namable;
};

// The folder's entries in name order, without the names that start with a
// dot. False, with a reason, when the folder cannot be read.
bool listFolder(const std::string& folder, std::vector<FolderEntry>* entries, std::string* whyNot);

// The path with every link on the way resolved: the same for each way to
// one file or folder. Empty when it cannot be opened to ask.
std::string resolvedPath(const std::string& path);

// "X:\", "\\server\share" and the like: a whole drive.
bool isDriveRoot(const std::string& fullPath);
