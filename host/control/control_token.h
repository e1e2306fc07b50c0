// The token that a page sends with every request when the server listens
// beyond the loopback: read from a file the user keeps (never from the
// command line, which other users of the machine can read).
#pragma once
#include <string>

// The file's first line, without its line end: at least 16 characters,
// printable ASCII with no spaces.
bool tokenFromFileText(const std::string& text, std::string* token, std::string* whyNot);

// Compares in a time that does not depend on where the texts differ.
bool sameToken(const std::string& given, const std::string& token);
