// M3U playlists and the plug-in's queues: reading into them, writing them
// and the editor's export. The reader itself, which needs no instance, is
// m3u_read.h.
#pragma once
#include "engine/instance.h"
#include "playlist/m3u_read.h"

// Appends the playlist's entries to the queues. False only when the file
// cannot be opened; then nothing is added. A file that starts with a UTF-8
// or UTF-16 byte-order mark, or whose name ends in ".m3u8", is read as
// Unicode and its entries are converted to the ANSI code page (see
// readPlaylistEntries for UTF-8 without either, and for file URIs).
bool readPlaylist(PluginInstance* inst, const char* path);

// Creates or truncates the file and writes both queues, CR LF line ends.
// False when it cannot be opened or a write fails.
bool writePlaylist(PluginInstance* inst, const char* path);

// The export command once the user has chosen a path: false means the
// editor shows kExportErrorText with kExportErrorCaption and an OK button.
bool exportPlaylist(PluginInstance* inst, const char* chosenPath);
constexpr const char* kExportErrorText = "Error saving playlist";
constexpr const char* kExportErrorCaption = "Error";

// readPlaylistEntries with each entry appended to the instance's queues.
void readPlaylistLines(PluginInstance* inst, const PlaylistInput* input, const char* folder);
