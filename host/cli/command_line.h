// The words of one host command, taken apart option by option. Options are
// "--name VALUE" or "--name=VALUE"; list options ("--normal A B C") take
// every following word up to the next option.
#pragma once
#include <string>
#include <vector>

class Arguments {
public:
    Arguments(int argc, char** argv, int first);

    // Removes the first --name and its value; false when absent or without a
    // value. A second --name is noted (repeatedOption) and removed as well.
    bool take(const char* name, std::string* value);
    // Every --name with its value, removed, in order.
    std::vector<std::string> takeAll(const char* name);
    // Every word after each --name up to the next option, removed.
    std::vector<std::string> takeList(const char* name);
    bool takeFlag(const char* name);

    // Words left over; call after all options are taken.
    const std::vector<std::string>& rest() const { return words_; }
    // The first word left that looks like an option, or empty.
    std::string leftoverOption() const;
    // "--name" of the first single-valued option given more than once, or empty.
    const std::string& repeatedOption() const { return repeated_; }

private:
    bool takeOnce(const std::string& flag, std::string* value);
    std::vector<std::string> words_;
    std::string repeated_;
};

// A number as people write it: decimal digits with an optional minus and
// an optional fraction ("12", "-3", "0.25", ".5"). No exponent, hex, spaces,
// "inf" or "nan": "0x10" and "1e3" are refused, not read as 16 and 1000.
bool parseNumber(const std::string& text, double* value);

// Decimal digits only (an optional minus), from low to high; false otherwise.
bool parseWholeNumber(const std::string& text, double low, double high, double* value);
