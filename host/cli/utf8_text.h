// Names the ANSI code page cannot hold: the host reads folders in UTF-16 to
// see them, and names them in UTF-8, which holds every name.
#pragma once
#include <string>

std::wstring wideFromAnsi(const std::string& ansi);

// False when a character has no place in the ANSI code page (no look-alike
// stands in for it: that would name another file).
bool ansiFromWide(const std::wstring& wide, std::string* ansi);

std::string utf8FromWide(const std::wstring& wide);
std::wstring wideFromUtf8(const std::string& utf8);

// "cannot be named in the code page 1252 that the plug-in uses: rename it"
std::string codePageLimitReason();

