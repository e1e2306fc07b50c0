// The items a user names on new-project's command line, as the plug-in will
// hold them: media files as full paths, folders searched for media files
// (with their subfolders), and M3U playlists read entry by entry.
#pragma once
#include <string>
#include <vector>

struct ItemList {
    std::vector<std::string> queues[2];  // 0 normal, 1 ID
    std::vector<std::string> warnings;   // things the user should know, each a line
};

// Adds what `word` names to queue `queue` (a playlist's category lines may
// send entries to the other one). False, with a reason, when a folder or a
// playlist cannot be read; a media file is taken whether it exists or not.
bool addItems(const std::string& word, int queue, ItemList* list, std::string* whyNot);

// ".m3u" or ".m3u8", any letter case.
bool isPlaylistName(const std::string& path);

// The entries of a playlist's text as they are written, each with the queue
// it goes to: a UTF-8 byte-order mark is skipped, "#SEMBROLINAT_CAT=n" (any
// case, after spaces) makes the following entries go to queue n, or be
// skipped for any n but 0 and 1; other lines starting with "#" are comments.
struct PlaylistEntry {
    std::string text;
    int queue;
};
std::vector<PlaylistEntry> playlistEntries(const std::string& bytes, int firstQueue);
