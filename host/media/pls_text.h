// PLS playlists ("[playlist]" with File1=, Title1=, Length1= ... lines) for
// new-project. Only the FileN= entries count; they are handed on as the
// lines of an M3U text, so that the plug-in's own playlist reader resolves
// them exactly as it resolves a .m3u playlist's entries (relative ones from
// the playlist's folder, file:// URIs, UTF-8 or the ANSI code page).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The FileN= values in the order of N (the first of a repeated N counts),
// one a line. Keys in any letter case; lines in other sections than
// [playlist] and lines without "=" are passed over. A UTF-16 text (by its
// byte-order mark) comes out as UTF-8 with a UTF-8 mark; a UTF-8 mark is
// kept; unmarked bytes stay as they are.
std::string plsEntriesAsM3u(const uint8_t* bytes, size_t size);

// Names ending in ".pls", any letter case, longer than the ending.
bool isPlsName(const std::string& path);

// The ending (".xspf", ".asx", ...) of a playlist type that new-project
// does not read; empty for every other name.
std::string unreadPlaylistEnding(const std::string& path);
