// Random access to the bytes of a media file, or of a block in memory, with
// 64-bit offsets: files of 2 GiB and more are read like any other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct MediaBytes {
    std::FILE* file = nullptr;       // null for bytes in memory
    const uint8_t* memory = nullptr;  // owned copy when memory-backed
    uint64_t size = 0;
};

// Opens a file for reading. False, with a reason: "a folder", "no such
// file", "no such folder", "not a regular file", or "cannot open: ..." as
// the system says.
bool openMediaFile(const char* path, MediaBytes* bytes, std::string* whyNot);

// What tells one version of a file from the next: its size and when it was
// last written. False when the path names no regular file.
struct MediaFileStamp {
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
    bool operator==(const MediaFileStamp& o) const { return size == o.size && modified == o.modified; }
};
bool mediaFileStamp(const char* path, MediaFileStamp* stamp);

// A copy of size bytes; false when memory cannot be had.
bool openMediaMemory(const uint8_t* data, size_t size, MediaBytes* bytes);

void closeMediaBytes(MediaBytes* bytes);

// Reads up to n bytes from offset; returns how many were read (fewer at the
// end of the file or on a read error).
size_t readMediaBytes(MediaBytes* bytes, uint64_t offset, void* out, size_t n);

// Bytes read from files so far, process-wide: what opening or refusing costs.
uint64_t mediaFileBytesRead();
