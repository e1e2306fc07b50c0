#include "playlist/word_search.h"

#include <cstring>

static inline unsigned char foldByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// How often a byte turns up in a typical media path; the search anchors on
// the word's least common byte. Separators, spaces and vowels rank highest.
static int byteCommonness(unsigned char c) {
    static const char kLettersByFrequency[] = "zqxjkvbpygfwmucldrhsnioate";
    c = foldByte(c);
    if (c == '\\' || c == '/' || c == ' ' || c == '.' || c == ':') return 40;
    if (c >= 'a' && c <= 'z') return 1 + static_cast<int>(std::strchr(kLettersByFrequency, c) - kLettersByFrequency);
    if (c >= '0' && c <= '9') return 20;
    return 0;
}

void prepareNeedle(WordNeedle* needle, const char* word) {
    needle->text = word;
    needle->length = static_cast<int32_t>(std::strlen(word));
    int32_t best = 0;
    for (int32_t i = 1; i < needle->length; ++i)
        if (byteCommonness(static_cast<unsigned char>(word[i])) < byteCommonness(static_cast<unsigned char>(word[best])))
            best = i;
    unsigned char c = foldByte(static_cast<unsigned char>(word[best]));
    needle->anchor = best;
    needle->anchorLower = static_cast<char>(c);
    needle->anchorUpper = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
}

// The path's NUL never equals a word byte, so this stops at the path's end.
static bool equalsFolded(const char* at, const char* word, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (foldByte(static_cast<unsigned char>(at[i])) != foldByte(static_cast<unsigned char>(word[i]))) return false;
    return true;
}

bool pathContains(const char* path, const WordNeedle* needle) {
    if (needle->length == 0) return true;
    int32_t a = needle->anchor;
    for (int32_t i = 0; i < a; ++i)
        if (!path[i]) return false;  // shorter than the bytes before the anchor
    const char* from = path + a;
    if (needle->anchorLower == needle->anchorUpper) {
        for (const char* hit = std::strchr(from, needle->anchorLower); hit; hit = std::strchr(hit + 1, needle->anchorLower))
            if (equalsFolded(hit - a, needle->text, needle->length)) return true;
        return false;
    }
    // Two cursors, one per letter case; each part of the path is read once by each.
    const char* lower = std::strchr(from, needle->anchorLower);
    const char* upper = std::strchr(from, needle->anchorUpper);
    while (lower || upper) {
        const char*& next = (!upper || (lower && lower < upper)) ? lower : upper;
        if (equalsFolded(next - a, needle->text, needle->length)) return true;
        next = std::strchr(next + 1, *next);
    }
    return false;
}
