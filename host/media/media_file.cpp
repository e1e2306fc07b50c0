/*
 * Serves bytes at absolute offsets, from a file on disk or from a copy in memory. Either open call
 * fills a MediaBytes that owns a FILE or a malloc'd block, readMediaBytes reads from whichever is
 * set, and closeMediaBytes releases it. Callers hand the struct on by plain copy, so only one copy
 * may be closed.
 */
#include "host/media/media_file.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<uint64_t> bytesRead{0};

bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

#ifdef _WIN32
using FileStat = struct _stat64;
int statPath(const char* path, FileStat* st) { return _stat64(path, st); }
int seekTo(std::FILE* f, uint64_t offset) { return _fseeki64(f, int64_t(offset), SEEK_SET); }
#else
using FileStat = struct stat;
int statPath(const char* path, FileStat* st) { return stat(path, st); }
int seekTo(std::FILE* f, uint64_t offset) { return fseeko(f, off_t(offset), SEEK_SET); }
#endif

std::string openFailure(int error) {
    if (error == ENOENT) return "no such file";
    if (error == ENOTDIR) return "no such folder";
    return std::string("cannot open: ") + std::strerror(error);
}

}  // namespace

bool openMediaFile(const char* path, MediaBytes* bytes, std::string* whyNot) {
    *bytes = MediaBytes{};
    FileStat st;
    if (statPath(path, &st) != 0) return fail(whyNot, openFailure(errno));
    // The type is checked before fopen, which on POSIX can open a folder for reading and would
    // block on a FIFO.
    if ((st.st_mode & S_IFMT) == S_IFDIR) return fail(whyNot, "a folder");
    if ((st.st_mode & S_IFMT) != S_IFREG) return fail(whyNot, "not a regular file");
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return fail(whyNot, openFailure(errno));
    bytes->file = f;
    bytes->size = uint64_t(st.st_size);
    return true;
}

bool mediaFileStamp(const char* path, MediaFileStamp* stamp) {
    FileStat st;
    if (!path || statPath(path, &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG) return false;
    stamp->size = uint64_t(st.st_size);
    stamp->modified = int64_t(st.st_mtime);
    return true;
}

bool openMediaMemory(const uint8_t* data, size_t size, MediaBytes* bytes) {
    *bytes = MediaBytes{};
    // malloc(0) may return null, which would pass for a failure, so empty input still takes one
    // byte.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!copy) return false;
    if (size) std::memcpy(copy, data, size);
    bytes->memory = copy;
    bytes->size = size;
    return true;
}

void closeMediaBytes(MediaBytes* bytes) {
    if (bytes->file) std::fclose(bytes->file);
    std::free(const_cast<uint8_t*>(bytes->memory));
    *bytes = MediaBytes{};
}

size_t readMediaBytes(MediaBytes* bytes, uint64_t offset, void* out, size_t n) {
    if (offset >= bytes->size) return 0;
    // Subtracting avoids overflow in offset + n: size 100, offset 90 and n 20 give 10.
    if (n > bytes->size - offset) n = size_t(bytes->size - offset);
    if (bytes->memory) {
        std::memcpy(out, bytes->memory + offset, n);
        return n;
    }
    // The seek and the read are separate steps on one FILE, so concurrent reads of it need a lock
    // outside.
    if (!bytes->file || seekTo(bytes->file, offset) != 0) return 0;
    size_t got = std::fread(out, 1, n, bytes->file);
    // Memory reads have returned by now and are not counted.
    bytesRead.fetch_add(got, std::memory_order_relaxed);
    return got;
}

uint64_t mediaFileBytesRead() { return bytesRead.load(); }
