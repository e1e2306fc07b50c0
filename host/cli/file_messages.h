// Paths and file failures as the host's messages show them: control
// characters escaped, very long paths shortened, the system's reason in
// words, and output files checked before work starts.
#pragma once
#include <cstdint>
#include <string>

// Longest path shown whole; a longer one keeps its start and its end.
constexpr size_t kShownPathBytes = 240;

// The path as it may go into a one-line message: bytes below 32 and 127 as
// \n, \r, \t or \xNN, a backslash-x the user typed left as it is, a path
// longer than kShownPathBytes cut in its middle to "...(N bytes)...", and
// every "/" as "\", so that one path never shows both separators.
std::string shownPath(const std::string& path);
// Any other text for a one-line message (a reason, a name): escaped and
// shortened as a path, separators left as they are.
std::string shownText(const std::string& text);

// The reason for a Windows error code in a few words ("no such folder",
// "access denied"), or the system's own text with the code.
std::string systemReason(uint32_t errorCode);

// A small file that holds a secret (a password, a token) on its first
// line: its first 4098 bytes, enough to tell one too large, go to `rule`.
// False, with "cannot read the WHAT file PATH: REASON" or the rule's reason
// and the path.
using SecretRule = bool (*)(const std::string& text, std::string* secret, std::string* whyNot);
bool readSecretFile(const std::string& path, const char* what, SecretRule rule, std::string* secret,
                    std::string* whyNot);

// Whether `path` can be written without harming it: an existing file is
// opened for writing without being cut, a new one is created and removed.
// False, with "cannot create/write PATH: REASON", when not.
bool checkOutputPath(const std::string& path, std::string* whyNot);
