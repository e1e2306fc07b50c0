/*
 * Sends text to a stream as UTF-16 through WriteConsoleW when a console is behind it, and as UTF-8
 * bytes otherwise. The printing functions take one mutex for both streams, clear a progress line
 * that is showing, and then write. That line lives on stderr, so even text meant for stdout may
 * write to both.
 */
#include "host/cli/console_text.h"

#include <windows.h>

#include <io.h>

#include <cstdarg>
#include <mutex>
#include <vector>

#include "host/cli/utf8_text.h"

namespace {

std::mutex printing;
bool progressShown = false;  // guarded by printing

// The console's handle behind stdout or stderr, or null when it is a pipe,
// a file or the NUL device.
HANDLE consoleOf(FILE* stream) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Caller holds `printing`.
void writeNow(FILE* stream, const std::wstring& text) {
    std::fflush(stream);  // what went out through the C library comes first
    if (HANDLE console = consoleOf(stream)) {
        DWORD written = 0;
        if (!text.empty()) WriteConsoleW(console, text.data(), DWORD(text.size()), &written, nullptr);
        return;
    }
    std::string utf8 = utf8FromWide(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

// Caller holds `printing`: std::mutex must not be locked twice by one thread, so this function
// cannot lock it itself.
void clearLocked() {
    if (!progressShown) return;
    writeNow(stderr, L"\r" + std::wstring(79, L' ') + L"\r");
    progressShown = false;
}

}  // namespace

std::string ansiToUtf8(const std::string& ansi) { return utf8FromWide(wideFromAnsi(ansi)); }

void printText(FILE* stream, const std::string& ansi) {
    std::lock_guard<std::mutex> hold(printing);
    clearLocked();
    writeNow(stream, wideFromAnsi(ansi));
}

void printUtf8(FILE* stream, const std::string& utf8) {
    std::lock_guard<std::mutex> hold(printing);
    clearLocked();
    writeNow(stream, wideFromUtf8(utf8));
}

void printTextf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the writing call needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // One more for the terminator; a failed measurement (negative n) leaves room for that alone
    // and prints an empty text.
    std::vector<char> text(size_t(n > 0 ? n : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    printText(stream, std::string(text.data(), text.size() - 1));
}

void drawProgressLine(const std::string& text) {
    std::lock_guard<std::mutex> hold(printing);
    std::string line = "\r" + text;
    // Pads to 79 characters so that a shorter text covers a longer one before it: 30 characters
    // get 49 spaces.
    if (text.size() < 79) line += std::string(79 - text.size(), ' ');
    writeNow(stderr, wideFromAnsi(line));
    progressShown = true;
}

void clearProgressLine() {
    std::lock_guard<std::mutex> hold(printing);
    clearLocked();
}
