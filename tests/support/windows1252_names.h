// Windows-1252 names as a station's library holds them, drawn from pieces
// that make the text valid UTF-8 by chance (a capital before a punctuation
// byte, names spelt like UTF-8) or not (a lone accented letter), and ASCII.
#pragma once

#include <cstdint>
#include <random>
#include <string>

inline std::string windows1252Name(std::mt19937* random, bool utf8ByChance) {
    static const char* const kChance[] = {"\xC9\x92", "\xDF\x99", "\xC7\xA9", "\xD6\x96", "\xC3\xA9", "\xC3\xB6",
                                          "\xE2\x80\x99", "\xE9\xA6\x99", "\xC2\xA0", "\xDC\xBF"};
    static const char* const kAnsi[] = {"\xE9", "\xFC", "\xC9", "\x92", "\x80", "\xFF", "\xDF", "\xA9"};
    static const char* const kAscii[] = {"Song", "a b", "01", "-", "_x", " & "};
    std::string name;
    int pieces = 1 + static_cast<int>((*random)() % 4);
    for (int i = 0; i < pieces; ++i) {
        uint32_t kind = (*random)() % (utf8ByChance ? 2 : 3);
        if (kind == 0) name += kAscii[(*random)() % 6];
        else if (kind == 1) name += kChance[(*random)() % 10];
        else name += kAnsi[(*random)() % 8];
    }
    return name + ".wav";
}
