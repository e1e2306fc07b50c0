// The items a user names on new-project's command line, as the plug-in will
// hold them: media files as full paths, folders searched for media files
// (with their subfolders, each folder once), and M3U playlists read by the
// plug-in's own reader, so that a playlist gives the items the editor's
// "Add playlist..." gives. PLS playlists give their FileN entries through
// the same reader. A folder or a playlist named in a playlist is searched
// or read in turn (the editor would add it as an item that does not play);
// other playlist types (.xspf, .asx, .cue, ...) are refused by name.
#pragma once
#include <string>
#include <vector>

struct ItemList {
    std::vector<std::string> queues[2];  // 0 normal, 1 ID
    std::vector<std::string> warnings;   // things the user should know, each a line
    std::vector<std::string> unnamed;    // the same in UTF-8: names the code page cannot hold, left out
};

// Adds what `word` names to queue `queue` (a playlist's category lines may
// send entries to the other one). False, with a reason, when the word names
// nothing that exists (a word ending in a separator must name a folder),
// or when a folder or a playlist cannot be read, or names a playlist of a
// type that is not read. A playlist's entries that
// name nothing are taken all the same, as the plug-in takes them.
bool addItems(const std::string& word, int queue, ItemList* list, std::string* whyNot);
