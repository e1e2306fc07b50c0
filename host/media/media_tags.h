// The title and artist a media file's tags give, for titles on request:
// ID3v2 and ID3v1 of MP3 files (through libmpg123), the Vorbis comments of
// FLAC and Ogg Vorbis files, the tags of Ogg Opus files. The file is opened
// apart from its decoder and only its tags are read; never on the audio
// thread.
#pragma once
#include <cstddef>
#include <string>

#include "host/media/media_file.h"

// UTF-8, cleaned by cleanTagText; empty when the tags do not say.
struct MediaTags {
    std::string title;
    std::string artist;
};

// False, with a reason, when the file cannot be read or is of no format
// with tags known here; true otherwise, even when it holds no tags.
bool readMediaTags(const char* path, MediaTags* tags, std::string* whyNot);
// The same over bytes already open; they are closed.
bool readMediaTagsFrom(MediaBytes* bytes, MediaTags* tags, std::string* whyNot);

// What is sent for an item: "Artist - Title", the title alone without an
// artist, and the plug-in's own title when the tags give no title.
std::string titleFromTags(const MediaTags& tags, const std::string& pluginTitle);

// One line of valid UTF-8: control characters as spaces, bytes that do not
// decode as U+FFFD, white space trimmed at both ends, at most
// kMaxTagTitleBytes (never cutting a character).
constexpr size_t kMaxTagTitleBytes = 500;
std::string cleanTagText(const std::string& text);

// ISO 8859-1 (ID3's text without an encoding of its own) as UTF-8.
std::string latin1ToUtf8(const char* bytes, size_t n);
