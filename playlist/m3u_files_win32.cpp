// The reader's file-system tests and code-page conversion on Windows.
#include <windows.h>

#include "playlist/m3u_read.h"

bool unicodeToAnsi(const uint16_t* units, int32_t count, char* out, size_t size, bool* lossy) {
    *lossy = false;
    if (size == 0) return false;
    if (count == 0) {
        out[0] = 0;
        return true;
    }
    const WCHAR* wide = reinterpret_cast<const WCHAR*>(units);
    int room = static_cast<int>(size - 1);
    int n;
    if (GetACP() == CP_UTF8) {
        n = WideCharToMultiByte(CP_UTF8, 0, wide, count, out, room, nullptr, nullptr);  // holds everything
    } else {
        // No best fit: a character the code page lacks must not turn into a
        // look-alike that names another file; it becomes "?" instead.
        BOOL usedDefault = FALSE;
        n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, out, room, "?", &usedDefault);
        *lossy = usedDefault != FALSE;
    }
    if (n <= 0) return false;
    out[n] = 0;
    return true;
}

// One attribute query instead of opening the file: existence is all we ask.
bool fileExists(void*, const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool fullPathOf(void*, const char* path, char* out, size_t size) {
    DWORD n = GetFullPathNameA(path, static_cast<DWORD>(size), out, nullptr);
    return n > 0 && n < size;
}
