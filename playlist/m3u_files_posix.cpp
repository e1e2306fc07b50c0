// The reader's file-system tests natively, with Windows-1252 standing in for
// the ANSI code page.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "playlist/m3u_read.h"

// Code points of bytes 0x80..0x9F in Windows-1252; 0 where none.
static const uint16_t kHighControls[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

static int ansiByteOf(uint16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    // A unit of 0 has already returned above, so the table's 0 gaps never match. 0x2122 sits at
    // index 25 and gives byte 0x99.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == unit) return 0x80 + i;
    return -1;
}

bool unicodeToAnsi(const uint16_t* units, int32_t count, char* out, size_t size, bool* lossy) {
    *lossy = false;
    size_t o = 0;
    for (int32_t i = 0; i < count; ++i) {
        // One byte stays reserved for the NUL: a size of 4 holds at most three characters.
        if (o + 1 >= size) return false;
        bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
                    units[i + 1] <= 0xDFFF;
        int b = ansiByteOf(units[i]);
        // A surrogate pair is one character, so its second half is skipped and the pair gives a
        // single "?"; a lone surrogate gives one too.
        if (pair) ++i;
        if (b < 0) *lossy = true;
        out[o++] = static_cast<char>(b < 0 ? '?' : b);
    }
    // True only for size 0 with no units, where not even the NUL fits.
    if (o >= size) return false;
    out[o] = 0;
    return true;
}

bool fileExists(void*, const char* path) {
    struct stat s;
    return stat(path, &s) == 0 && !S_ISDIR(s.st_mode);
}

bool fullPathOf(void*, const char* path, char* out, size_t size) {
    if (path[0] == '/' || isFullPath(path)) {  // as the tests write Windows paths
        if (std::strlen(path) >= size) return false;
        std::strcpy(out, path);
        return true;
    }
    if (!getcwd(out, size)) return false;
    size_t at = std::strlen(out);
    // Counts the added slash, and equality fails because the NUL needs a byte too.
    if (at + 1 + std::strlen(path) >= size) return false;
    out[at++] = '/';
    std::strcpy(out + at, path);
    return true;
}
