// Text files the host writes: the play log, appended a line at a time while
// the render runs (each line handed to the system at once, so a render that
// is killed keeps every line so far and `tail -f` follows it), and whole
// files written at the end. Failures carry the system's reason in words.
#pragma once
#include <cstdint>
#include <string>

class TextFileOut {
public:
    ~TextFileOut();
    // Creates or empties the file. False, with "cannot create PATH: REASON".
    bool open(const std::string& path, std::string* whyNot);
    // False once a write has failed; the lines after it are dropped.
    bool append(const std::string& text);
    // False, with "cannot write PATH: REASON; it is incomplete, holding the
    // first N line(s)", when a write failed.
    bool close(std::string* whyNot);
    bool isOpen() const { return file_ != nullptr; }

private:
    void* file_ = nullptr;  // the system's handle
    std::string path_;
    std::string failure_;
    int64_t lines_ = 0;
};

// The whole file at once. A file that could not be written whole is removed,
// and the reason says so.
bool writeTextFile(const std::string& path, const std::string& text, std::string* whyNot);
