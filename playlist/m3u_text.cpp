#include "playlist/m3u_text.h"

// The length of the valid UTF-8 sequence at bytes[i] with its code point,
// or 0 (and how many bytes to skip) when none starts there.
static int32_t utf8Sequence(const char* bytes, int32_t i, int32_t n, uint32_t* cp, int32_t* skip) {
    // Refuses overlong forms: C0 80 would give 0, below the 0x80 that two bytes must reach.
    static const uint32_t leastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t b = static_cast<unsigned char>(bytes[i]);
    int32_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // Strips the length bits from the lead byte: 0x7F >> 2 leaves the low five bits for two bytes.
    uint32_t v = length == 1 ? b : b & (0x7Fu >> length);
    int32_t k = 1;
    // Stops at the first byte that is no continuation, so a broken sequence never swallows the
    // next character: E2 82 41 skips two bytes and 41 is still read as "A".
    for (; k < length && i + k < n && (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80; ++k)
        v = v << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    *skip = k;
    if (length == 0 || k < length || v < leastOfLength[length] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return length;
}

int32_t decodeUtf8(const char* bytes, int32_t n, uint16_t* out) {
    int32_t o = 0;
    for (int32_t i = 0; i < n;) {
        uint32_t cp = 0;
        int32_t skip = 1;
        int32_t length = utf8Sequence(bytes, i, n, &cp, &skip);
        // The skip is at least 1, so bad input cannot stall the loop.
        i += length ? length : skip;
        if (!length) {
            out[o++] = kReplacementUnit;
        } else if (cp >= 0x10000) {  // four bytes, two units
            // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
            cp -= 0x10000;
            out[o++] = static_cast<uint16_t>(0xD800 | cp >> 10);
            out[o++] = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out[o++] = static_cast<uint16_t>(cp);
        }
    }
    return o;
}

bool isUtf8(const char* bytes, int32_t n) {
    for (int32_t i = 0; i < n;) {
        uint32_t cp;
        int32_t skip;
        int32_t length = utf8Sequence(bytes, i, n, &cp, &skip);
        if (!length) return false;
        i += length;
    }
    return true;
}

// The continuation bytes a lead byte needs and the range of the first of
// them (what keeps out overlong forms, surrogates and code points past
// U+10FFFF); awaited 0 for a byte that leads nothing.
static void startSequence(Utf8Scan* s, unsigned char b) {
    s->low = 0x80;
    s->high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) s->awaited = 1;
    else if (b >= 0xE0 && b <= 0xEF) s->awaited = 2;
    else if (b >= 0xF0 && b <= 0xF4) s->awaited = 3;
    else s->broken = true;
    if (b == 0xE0) s->low = 0xA0;
    if (b == 0xED) s->high = 0x9F;
    if (b == 0xF0) s->low = 0x90;
    if (b == 0xF4) s->high = 0x8F;
}

void scanUtf8(Utf8Scan* s, const char* bytes, size_t n) {
    for (size_t i = 0; i < n && !s->broken; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (s->awaited > 0) {
            s->broken = b < s->low || b > s->high;
            --s->awaited;
            s->low = 0x80;
            s->high = 0xBF;
        } else if (b >= 0x80) {
            s->beyondAscii = true;
            startSequence(s, b);
        }
    }
}

bool scannedUtf8(const Utf8Scan* s) { return !s->broken && s->awaited == 0; }

int32_t encodeUtf8(const uint16_t* units, int32_t n, char* out) {
    int32_t o = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t cp = units[i];
        bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Also steps over the low half, so the loop does not meet it again as a lone
            // surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00u);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacementUnit;
        }
        if (cp < 0x80) {
            out[o++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            out[o++] = static_cast<char>(0xC0 | cp >> 6);
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out[o++] = static_cast<char>(0xE0 | cp >> 12);
            out[o++] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {  // from two units: still at most 3 bytes per unit
            out[o++] = static_cast<char>(0xF0 | cp >> 18);
            out[o++] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out[o++] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return o;
}

static char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool isFileUri(const uint16_t* units, int32_t n) {
    static const char kScheme[] = "file:/";
    if (n < 6) return false;
    // Units from 0x80 up are refused before the cast, which would otherwise cut 0x0166 down to
    // "f".
    for (int32_t i = 0; i < 6; ++i)
        if (units[i] >= 0x80 || folded(static_cast<char>(units[i])) != kScheme[i]) return false;
    return true;
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = folded(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads two bytes, so callers first check that many remain.
static bool isDrive(const char* p) {
    char letter = folded(p[0]);
    return letter >= 'a' && letter <= 'z' && (p[1] == ':' || p[1] == '|');
}

// After "file://": the authority up to the next "/"; writes the start of
// the path it gives ("//server", "X:" or nothing) and returns where the
// path goes on.
static int32_t takeAuthority(char* b, int32_t at, int32_t n, int32_t* o) {
    int32_t end = at;
    while (end < n && b[end] != '/') ++end;
    int32_t length = end - at;
    static const char kLocal[] = "localhost";
    bool local = length == 9;
    for (int32_t i = 0; local && i < 9; ++i) local = folded(b[at + i]) == kLocal[i];
    if (length == 2 && isDrive(b + at)) {  // "file://C:/x", as some programs write it
        b[(*o)++] = b[at];
        b[(*o)++] = ':';
    } else if (length > 0 && !local) {
        b[(*o)++] = '/';
        b[(*o)++] = '/';
        for (int32_t i = at; i < end; ++i) b[(*o)++] = b[i];
    }
    // The slash at the end stays unread, to begin the rest of the path.
    return end;
}

int32_t fileUriPath(char* b, int32_t n) {
    // Relies on the caller having matched "file:/", so n is at least 6.
    int32_t at = 5, o = 0;  // after "file:"; the path is written over the URI, never ahead of it
    if (n - at >= 2 && b[at + 1] == '/') at = takeAuthority(b, at + 2, n, &o);
    // Drops the slash before a drive and turns "|" into ":", so "/C|/a" becomes "C:/a". With o
    // above 0 the authority has already given the path its start.
    if (o == 0 && n - at >= 3 && b[at] == '/' && isDrive(b + at + 1)) {
        b[o++] = b[at + 1];
        b[o++] = ':';
        at += 3;
    } else if (o == 0 && n - at >= 2 && b[at] == '/' && b[at + 1] == '/') {  // "file:////server/share"
        while (at < n && b[at] == '/') ++at;
        b[o++] = '/';
        b[o++] = '/';
    }
    while (at < n) {
        // Both digits must lie within n; a "%" without two hex digits after it is copied as it
        // stands.
        int hi = b[at] == '%' && at + 2 < n ? hexValue(b[at + 1]) : -1;
        int lo = hi >= 0 ? hexValue(b[at + 2]) : -1;
        // "%20" gives 2 * 16 + 0 = 32, a space, while "%0A" gives 10 and keeps its three
        // characters. Output is not scanned again, so "%2541" ends as "%41".
        if (lo >= 0 && hi * 16 + lo >= 0x20) {
            b[o++] = static_cast<char>(hi * 16 + lo);
            at += 3;
        } else {
            b[o++] = b[at++];
        }
    }
    return o;
}
