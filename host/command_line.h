// The words of one host command, taken apart option by option. Options are
// "--name VALUE" or "--name=VALUE"; list options ("--normal A B C") take
// every following word up to the next option.
#pragma once
#include <string>
#include <vector>

class Arguments {
public:
    Arguments(int argc, char** argv, int first);

    // Removes the first --name and its value; false when absent or without a value.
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

private:
    std::vector<std::string> words_;
};

// Parses a whole number or a decimal; false when the text is not one.
bool parseNumber(const std::string& text, double* value);

// A whole number from low to high; false otherwise.
bool parseWholeNumber(const std::string& text, double low, double high, double* value);
