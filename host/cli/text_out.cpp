/*
 * Writes text files through the Win32 file calls in two ways: TextFileOut keeps one file open and
 * appends to it, while writeTextFile creates, fills and closes a file in a single call. Both use
 * the same create and write helpers. In TextFileOut the first failed write is kept in failure_ and
 * later appends are turned away. The reason reaches the caller only through close, so whoever
 * wants it must call close with a string before the destructor does so with none.
 */
#include "host/cli/text_out.h"

#include <windows.h>

#include "host/cli/file_messages.h"

namespace {

// Zero when every byte went out, else the system's error.
DWORD writeWhole(HANDLE file, const std::string& text) {
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        // WriteFile counts in a DWORD, so a long text goes out in pieces of at most 16 MiB: 40 MiB
        // takes three, of 16, 16 and 8.
        DWORD piece = left < (1u << 24) ? DWORD(left) : (1u << 24), put = 0;
        if (!WriteFile(file, at, piece, &put, nullptr)) return GetLastError();
        // A success that wrote nothing would keep the loop turning for ever.
        if (put == 0) return ERROR_DISK_FULL;
        at += put;
        left -= put;
    }
    return 0;
}

HANDLE createText(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TextFileOut::~TextFileOut() { close(nullptr); }

bool TextFileOut::open(const std::string& path, std::string* whyNot) {
    close(nullptr);
    path_ = path;
    failure_.clear();
    lines_ = 0;
    HANDLE file = createText(path);
    if (file == INVALID_HANDLE_VALUE) {
        if (whyNot) *whyNot = "cannot create " + shownPath(path) + ": " + systemReason(GetLastError());
        return false;
    }
    file_ = file;
    return true;
}

bool TextFileOut::append(const std::string& text) {
    if (!file_ || !failure_.empty()) return false;
    DWORD error = writeWhole(file_, text);
    if (error) {
        failure_ = systemReason(error);
        return false;
    }
    // Counted only once the whole text is out, so a write cut short adds nothing to the number
    // that close reports.
    for (char c : text) lines_ += c == '\n';
    return true;
}

bool TextFileOut::close(std::string* whyNot) {
    if (!file_) return true;
    CloseHandle(file_);
    file_ = nullptr;
    if (failure_.empty()) return true;
    if (whyNot)
        *whyNot = "cannot write " + shownPath(path_) + ": " + failure_ + "; it is incomplete, holding the first " +
                  std::to_string(lines_) + " line(s)";
    return false;
}

bool writeTextFile(const std::string& path, const std::string& text, std::string* whyNot) {
    HANDLE file = createText(path);
    if (file == INVALID_HANDLE_VALUE) {
        if (whyNot) *whyNot = "cannot create " + shownPath(path) + ": " + systemReason(GetLastError());
        return false;
    }
    DWORD error = writeWhole(file, text);
    bool plainFile = GetFileType(file) == FILE_TYPE_DISK;  // never remove a device such as a full test disk
    if (!CloseHandle(file) && !error) error = GetLastError();
    if (!error) return true;
    // Comes after CloseHandle, since the file was opened without delete sharing and could not be
    // deleted while open.
    bool removed = plainFile && DeleteFileA(path.c_str());
    if (whyNot)
        *whyNot = "cannot write " + shownPath(path) + ": " + systemReason(error) +
                  (removed ? "; removed it, as it was incomplete" : "; it is incomplete");
    return false;
}
