/*
 * Appends text and numbers as JSON to the caller's string, so a longer answer can be built piece
 * by piece. Strings are walked one UTF-8 sequence at a time: a helper measures the sequence, then
 * the writer copies, escapes or replaces it.
 */
#include "host/control/control_json.h"

#include <cmath>
#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at text[i], 0 when it is not one.
size_t utf8Length(const std::string& text, size_t i) {
    unsigned char c = text[i];
    if (c < 0x80) return 1;
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    // The size check has passed with n of at least 2, so this byte exists.
    unsigned char d = text[i + 1];
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
        return 0;  // overlong, surrogate or beyond U+10FFFF
    return n;
}

}  // namespace

void appendJsonString(std::string* out, const std::string& utf8) {
    out->push_back('"');
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        size_t n = utf8Length(utf8, i);
        if (n == 0) {
            out->append("\xEF\xBF\xBD");
            // Only one byte is skipped, so in C3 41 the A after the broken lead byte is kept.
            ++i;
        } else if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(char(c));
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out->append(escaped);
            ++i;
        } else {
            out->append(utf8, i, n);
            i += n;
        }
    }
    out->push_back('"');
}

void appendJsonNumber(std::string* out, double value) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value)) {
        out->append("null");
        return;
    }
    char text[32];
    // At most ten significant digits: 1/3 becomes 0.3333333333, while 44100 stays 44100.
    std::snprintf(text, sizeof text, "%.10g", value);
    out->append(text);
}

std::string jsonError(const std::string& sentence) {
    std::string out = "{\"error\":";
    appendJsonString(&out, sentence);
    out += "}";
    return out;
}
