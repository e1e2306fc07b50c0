/*
 * Parses a command line by removal: the constructor copies the words, each take method erases the
 * option it was asked for together with its values, and what remains is the plain words plus any
 * option nobody claimed. So options have to be taken before the remaining words are judged. The
 * number parsers at the end check a text's spelling themselves before strtod sees it, because
 * strtod alone accepts more forms.
 */
#include "host/cli/command_line.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool isOption(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

}  // namespace

Arguments::Arguments(int argc, char** argv, int first) {
    for (int i = first; i < argc; ++i) words_.push_back(argv[i]);
}

bool Arguments::takeOnce(const std::string& flag, std::string* value) {
    for (size_t i = 0; i < words_.size(); ++i) {
        // The word after the flag is its value whatever it looks like, so "-3" works; a flag that
        // is the last word has none and stays in words_.
        if (words_[i] == flag && i + 1 < words_.size()) {
            *value = words_[i + 1];
            words_.erase(words_.begin() + long(i), words_.begin() + long(i) + 2);
            return true;
        }
        if (words_[i].compare(0, flag.size() + 1, flag + "=") == 0) {
            *value = words_[i].substr(flag.size() + 1);
            words_.erase(words_.begin() + long(i));
            return true;
        }
    }
    return false;
}

bool Arguments::take(const char* name, std::string* value) {
    std::string flag = std::string("--") + name, again;
    if (!takeOnce(flag, value)) return false;
    bool repeated = false;
    while (takeOnce(flag, &again)) repeated = true;
    for (const std::string& word : words_) repeated = repeated || word == flag;  // a last one without its value
    // Only the first repeated option is kept; a later one does not replace it.
    if (repeated && repeated_.empty()) repeated_ = flag;
    return true;
}

std::vector<std::string> Arguments::takeAll(const char* name) {
    std::vector<std::string> values;
    std::string value;
    while (takeOnce(std::string("--") + name, &value)) values.push_back(value);
    return values;
}

std::vector<std::string> Arguments::takeList(const char* name) {
    std::string flag = std::string("--") + name;
    std::vector<std::string> values;
    // After an erase i stays put, because the next word has moved into its place: "--normal A B
    // --x C --normal D" gives A, B, D and leaves --x and C.
    for (size_t i = 0; i < words_.size();) {
        if (words_[i] != flag) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < words_.size() && !isOption(words_[end])) values.push_back(words_[end++]);
        words_.erase(words_.begin() + long(i), words_.begin() + long(end));
    }
    return values;
}

bool Arguments::takeFlag(const char* name) {
    std::string flag = std::string("--") + name;
    bool found = false;
    for (size_t i = 0; i < words_.size();) {
        if (words_[i] == flag) {
            words_.erase(words_.begin() + long(i));
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

std::string Arguments::leftoverOption() const {
    for (const std::string& word : words_)
        if (isOption(word)) return word;
    return "";
}

namespace {

// The text is [-]digits[.digits] or [-].digits; wholeOnly refuses the point.
bool isPlainDecimal(const std::string& text, bool wholeOnly) {
    size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0, digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point && !wholeOnly) {
            point = true;
        } else {
            return false;
        }
    }
    // Refuses "", "-" and ".", which get through the loop without a digit.
    return digits > 0;
}

}  // namespace

bool parseNumber(const std::string& text, double* value) {
    if (!isPlainDecimal(text, false)) return false;
    double v = std::strtod(text.c_str(), nullptr);
    // Hundreds of digits pass the spelling check but overflow to infinity.
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool parseWholeNumber(const std::string& text, double low, double high, double* value) {
    double v;
    // The range check comes last because v is unset until parseNumber succeeds; both ends are
    // allowed, and *value changes only on success.
    if (!isPlainDecimal(text, true) || !parseNumber(text, &v) || v < low || v > high) return false;
    *value = v;
    return true;
}
