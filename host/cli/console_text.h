// Every line the host prints goes out as UTF-8, whatever the ANSI code page
// its text (paths, the system's messages) is in: a console gets it as UTF-16
// through the console's own call, a pipe or a file gets UTF-8 bytes. The
// render's progress line lives here too, so that any message printed while
// it shows clears it first instead of running on after it.
#pragma once
#include <cstdio>
#include <string>

// Text in the ANSI code page as UTF-8; invalid bytes as the code page maps them.
std::string ansiToUtf8(const std::string& ansi);

// Writes ANSI text to stdout or stderr as UTF-8 (see above), after clearing
// the progress line. Thread-safe: lines from two threads do not interleave.
void printText(FILE* stream, const std::string& ansi);
void printTextf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for text that is UTF-8 already (names the code page cannot hold).
void printUtf8(FILE* stream, const std::string& utf8);

// The render's progress bar, drawn in place on stderr ("\r" + text), and
// its removal; printText clears it before anything else goes out.
void drawProgressLine(const std::string& text);
void clearProgressLine();
