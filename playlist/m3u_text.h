// The playlist reader's text work: UTF-8 in and out, and file URIs turned
// into the paths they name. Bytes are chars; UTF-16 is in uint16_t units.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint16_t kReplacementUnit = 0xFFFD;

// UTF-8 to UTF-16; a byte that starts no valid sequence gives U+FFFD. Writes
// at most n units and returns how many.
int32_t decodeUtf8(const char* bytes, int32_t n, uint16_t* out);

// Whether the bytes are UTF-8 throughout (ASCII is).
bool isUtf8(const char* bytes, int32_t n);

// isUtf8 over bytes that come in pieces: a sequence may be cut between two.
struct Utf8Scan {
    bool broken = false;       // a byte that no valid sequence holds
    bool beyondAscii = false;  // a byte above 127
    int32_t awaited = 0;       // continuation bytes the open sequence still needs
    unsigned char low = 0x80, high = 0xBF;  // the range of the next continuation byte
};
void scanUtf8(Utf8Scan* scan, const char* bytes, size_t n);
// UTF-8 throughout, with no sequence left open, once the last piece is in.
bool scannedUtf8(const Utf8Scan* scan);

// UTF-16 to UTF-8, at most 3 bytes per unit; a lone surrogate as U+FFFD.
int32_t encodeUtf8(const uint16_t* units, int32_t n, char* out);

// "file:/" at the start, the scheme in any case.
bool isFileUri(const uint16_t* units, int32_t n);

// A file URI (whose bytes start with "file:/") as the path it names, in
// place, its slashes kept (Windows takes them as it takes backslashes);
// returns the new length. "file:///C:/a%20b" is "C:/a b", "file:///home/x"
// the rooted "/home/x", "file://server/share" the UNC "//server/share"; an
// authority "localhost" or a drive letter is local. Escapes give their
// byte, except below 0x20, which no name holds.
int32_t fileUriPath(char* bytes, int32_t n);
