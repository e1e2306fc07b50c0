/*
 * Turns paths, other texts and Windows error codes into one-line messages, and tries out files
 * before they are used. Texts are first shortened, then escaped; paths also get their separators
 * unified. The output check and the secret reader both build their failure messages from these
 * helpers, and report through a false return with the reason in whyNot.
 */
#include "host/cli/file_messages.h"

#include <windows.h>

#include <cstdio>

namespace {

void appendEscaped(std::string* out, unsigned char c) {
    switch (c) {
    case '\n': *out += "\\n"; return;
    case '\r': *out += "\\r"; return;
    case '\t': *out += "\\t"; return;
    default: break;
    }
    // Bytes from 128 up pass unchanged, which keeps UTF-8 sequences whole; byte 27 falls through
    // and becomes \x1b.
    if (c >= 32 && c != 127) {
        *out += char(c);
        return;
    }
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", c);
    *out += text;
}

// Moves a cut off the middle of a UTF-8 sequence.
size_t startOfCharacter(const std::string& text, size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) --at;
    return at;
}

}  // namespace

std::string shownText(const std::string& whole) {
    std::string text = whole;
    if (whole.size() > kShownPathBytes) {
        // A text of 300 bytes keeps its first 80 and its last 160 (from offset 140), with "...(300
        // bytes)..." between them. Each cut moves back to the start of a character, so the head
        // can be a few bytes shorter and the tail a few bytes longer.
        size_t head = startOfCharacter(whole, kShownPathBytes / 3);
        size_t tail = startOfCharacter(whole, whole.size() - kShownPathBytes * 2 / 3);
        text = whole.substr(0, head) + "...(" + std::to_string(whole.size()) + " bytes)..." + whole.substr(tail);
    }
    // Escaping comes after the cut, so no escape is split, and the result can be longer than
    // kShownPathBytes.
    std::string out;
    for (char c : text) appendEscaped(&out, static_cast<unsigned char>(c));
    return out;
}

std::string shownPath(const std::string& path) {
    std::string text = shownText(path);
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

std::string systemReason(uint32_t errorCode) {
    static const struct {
        uint32_t code;
        const char* reason;
    } kReasons[] = {
        {ERROR_FILE_NOT_FOUND, "no such file"},
        {ERROR_PATH_NOT_FOUND, "no such folder"},
        {ERROR_ACCESS_DENIED, "access denied"},
        {ERROR_INVALID_DRIVE, "no such drive"},
        {ERROR_WRITE_PROTECT, "the medium is write-protected"},
        {ERROR_NOT_READY, "the drive is not ready"},
        {ERROR_SHARING_VIOLATION, "in use by another program"},
        {ERROR_LOCK_VIOLATION, "locked by another program"},
        {ERROR_HANDLE_DISK_FULL, "the disk is full"},
        {ERROR_DISK_FULL, "the disk is full"},
        {ERROR_INVALID_NAME, "not a valid file name"},
        {ERROR_FILENAME_EXCED_RANGE, "the name is too long"},
        {ERROR_DIRECTORY, "not a folder"},
        {ERROR_FILE_EXISTS, "it already exists"},
        {ERROR_ALREADY_EXISTS, "it already exists"},
        {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
        {ERROR_OUTOFMEMORY, "out of memory"},
    };
    // A code in the table gets its fixed wording without the number; other codes go to the system
    // for a text.
    for (const auto& r : kReasons)
        if (r.code == errorCode) return r.reason;
    char text[512] = "";
    // No arguments are passed for a message's %1 places, so the ignore flag leaves them as they
    // stand.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) text[--n] = 0;
    char numbered[600];
    // With no system text, n is 0 and code 9999 would read "system error (error 9999)".
    std::snprintf(numbered, sizeof numbered, "%s (error %lu)", n ? text : "system error", (unsigned long)errorCode);
    return numbered;
}

bool checkOutputPath(const std::string& path, std::string* whyNot) {
    // A given reason wins over the code, and whyNot may be null here. Being always false, the
    // result can be returned directly.
    auto fail = [&](const char* verb, uint32_t code, const char* reason) {
        if (whyNot)
            *whyNot = std::string("cannot ") + verb + " " + shownPath(path) + ": " + (reason ? reason : systemReason(code));
        return false;
    };
    if (path.empty()) return fail("create", 0, "an empty file name");
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail("write", 0, "it is a folder");
        // OPEN_EXISTING keeps the contents. Sharing reads and writes stops the probe from failing
        // merely because another program has the file open for them; that program must still share
        // writing itself.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return fail("write", GetLastError(), nullptr);
        CloseHandle(file);
        return true;
    }
    // CREATE_NEW fails instead of opening a file that appeared since the attribute check, so
    // delete-on-close can only remove the file made here.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        // There without attributes, as a device is: opened as it is, never made or removed.
        file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return fail("write", GetLastError(), nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) return fail("create", GetLastError(), nullptr);
    CloseHandle(file);
    return true;
}

bool readSecretFile(const std::string& path, const char* what, SecretRule rule, std::string* secret,
                    std::string* whyNot) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *whyNot = std::string("cannot read the ") + what + " file " + shownPath(path) + ": " + systemReason(GetLastError());
        return false;
    }
    char text[4098];
    size_t got = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    // The rule gets the raw bytes, line ends included. When it refuses, the path is appended to
    // the reason it left in whyNot, which must not be null in this function.
    if (!rule(std::string(text, got), secret, whyNot)) {
        *whyNot += " (" + shownPath(path) + ")";
        return false;
    }
    return true;
}
