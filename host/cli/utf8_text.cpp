/*
 * Converts names between UTF-16 and the ANSI code page or UTF-8. Each conversion calls the system
 * twice, first without a buffer to learn the length, then to fill a string of that size; lengths
 * are passed explicitly, so no terminator is counted. ansiFromWide reports failure by its result,
 * while the other conversions return an empty string when the system gives no length, as it does
 * for empty input.
 */
#include "host/cli/utf8_text.h"

#include <windows.h>

std::wstring wideFromAnsi(const std::string& ansi) {
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), &wide[0], n);
    return wide;
}

bool ansiFromWide(const std::wstring& wide, std::string* ansi) {
    ansi->clear();
    // A length of zero makes the system call fail, which would read as a name that does not fit.
    if (wide.empty()) return true;
    bool utf8 = GetACP() == CP_UTF8;  // takes no flags and holds everything
    BOOL lost = FALSE;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr, utf8 ? nullptr : &lost);
    if (n <= 0 || lost) return false;
    ansi->assign(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), int(wide.size()), &(*ansi)[0], n, nullptr, utf8 ? nullptr : &lost);
    return !lost;
}

std::string utf8FromWide(const std::wstring& wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &utf8[0], n, nullptr, nullptr);
    return utf8;
}

std::wstring wideFromUtf8(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], n);
    return wide;
}

std::string codePageLimitReason() {
    return "cannot be named in the code page " + std::to_string(GetACP()) + " that the plug-in uses: rename it";
}

