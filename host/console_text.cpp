/*
 * Prints ANSI text on stdout and stderr while a progress line may stand on the terminal. printText
 * and printTextf wipe that line before they write, and drawProgressLine draws it anew. A console
 * gets UTF-16 from WriteConsoleW; a pipe or file gets UTF-8 through the C library. One mutex
 * covers both the writing and progressShown, so threads do not cut into each other's text; it is
 * not recursive, so code that holds it must not call the printing functions declared for other
 * files.
 */
#include "host/console_text.h"

#include <windows.h>

#include <io.h>

#include <cstdarg>
#include <mutex>
#include <vector>

namespace {

std::mutex printing;
bool progressShown = false;  // guarded by printing

std::wstring ansiToWide(const std::string& ansi) {
    if (ansi.empty()) return std::wstring();
    int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    if (wide <= 0) return std::wstring();
    std::wstring text(size_t(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), &text[0], wide);
    return text;
}

// The console's handle behind stdout or stderr, or null when it is a pipe,
// a file or the NUL device.
HANDLE consoleOf(FILE* stream) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    // GetConsoleMode fails for a handle that is no console, and that failure is the test.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Caller holds `printing`.
void writeNow(FILE* stream, const std::string& ansi) {
    std::fflush(stream);  // what went out through the C library comes first
    if (HANDLE console = consoleOf(stream)) {
        std::wstring wide = ansiToWide(ansi);
        DWORD written = 0;
        if (!wide.empty()) WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    std::string utf8 = ansiToUtf8(ansi);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void clearLocked() {
    if (!progressShown) return;
    writeNow(stderr, "\r" + std::string(79, ' ') + "\r");
    progressShown = false;
}

}  // namespace

std::string ansiToUtf8(const std::string& ansi) {
    std::wstring wide = ansiToWide(ansi);
    // Text that is empty or cannot be converted is passed on as it came.
    if (wide.empty()) return ansi;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return ansi;
    std::string out(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &out[0], bytes, nullptr, nullptr);
    return out;
}

void printText(FILE* stream, const std::string& ansi) {
    std::lock_guard<std::mutex> hold(printing);
    clearLocked();
    writeNow(stream, ansi);
}

void printTextf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up its argument list, so the second pass needs a copy made
    // beforehand.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A format error gives a negative length and so an empty text. The extra character is for the
    // terminator, which is left out of the string printed.
    std::vector<char> text(size_t(n > 0 ? n : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    printText(stream, std::string(text.data(), text.size() - 1));
}

void drawProgressLine(const std::string& text) {
    std::lock_guard<std::mutex> hold(printing);
    std::string line = "\r" + text;
    // The blanks cover what a longer line left behind: a text of 50 characters gets 29.
    if (text.size() < 79) line += std::string(79 - text.size(), ' ');
    writeNow(stderr, line);
    progressShown = true;
}

void clearProgressLine() {
    std::lock_guard<std::mutex> hold(printing);
    clearLocked();
}
