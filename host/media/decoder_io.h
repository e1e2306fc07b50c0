// A read position over a file's bytes, for the libraries' read callbacks.
#pragma once
#include <cstdint>
#include <cstdio>

#include "host/media/media_file.h"

struct MediaCursor {
    MediaBytes bytes;
    uint64_t position = 0;
};

inline size_t cursorRead(MediaCursor* c, void* out, size_t n) {
    size_t got = readMediaBytes(&c->bytes, c->position, out, n);
    c->position += got;
    return got;
}

// whence as for fseek; false for a position before the start.
inline bool cursorSeek(MediaCursor* c, int64_t offset, int whence) {
    int64_t base = whence == SEEK_CUR ? int64_t(c->position) : whence == SEEK_END ? int64_t(c->bytes.size) : 0;
    if (offset < -base) return false;
    c->position = uint64_t(base + offset);
    return true;
}
