/*
 * Takes a token out of a file's text and compares a given one with it; a refused text leaves the
 * caller's token as it was.
 */
#include "host/control/control_token.h"

bool tokenFromFileText(const std::string& text, std::string* token, std::string* whyNot) {
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    bool printable = true;
    for (unsigned char c : line) printable = printable && c > ' ' && c < 127;
    if (!printable || line.size() < 16 || line.size() > 256) {
        *whyNot = "the token file's first line must be the token: 16 to 256 printable characters, no spaces";
        return false;
    }
    *token = line;
    return true;
}

bool sameToken(const std::string& given, const std::string& token) {
    unsigned char differ = given.size() == token.size() ? 0 : 1;
    // The index wraps at size + 1, so a shorter text is read up to its ending null and no further
    // while the loop still runs the token's whole length.
    for (size_t i = 0; i < token.size(); ++i) differ |= static_cast<unsigned char>(token[i] ^ given[i % (given.size() + 1)]);
    return differ == 0 && !token.empty();
}
