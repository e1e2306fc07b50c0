// Splits any text twice with one FilterWords: the counting scan agrees with
// the words stored, -2 leaves no words, and every word occurs in the text.
#include <cstdlib>
#include <string>

#include "playlist/filter_words.h"

static void checkSplit(FilterWords* fw, const std::string& text) {
    uint8_t before = fw->inComment;
    int32_t counted = countWords(text.c_str(), before);
    int32_t result = splitWords(fw, text.c_str());
    if (result != 0 && result != -2) std::abort();
    if (result == -2 && (counted != -2 || fw->wordCount != 0 || fw->words)) std::abort();
    if (result == 0 && counted != fw->wordCount) std::abort();
    if ((fw->wordCount == 0) != (fw->words == nullptr)) std::abort();
    for (int32_t i = 0; i < fw->wordCount; ++i)
        if (text.find(fw->words[i]) == std::string::npos) std::abort();
    if (!matchesAllWords(text.c_str(), fw)) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string all(reinterpret_cast<const char*>(data), size);
    all = all.c_str();  // the filter box holds no NUL
    size_t cut = all.find('\n');
    FilterWords fw = {0, 0, nullptr};
    checkSplit(&fw, all.substr(0, cut));
    checkSplit(&fw, cut == std::string::npos ? all : all.substr(cut + 1));  // starts where the first left off
    clearWords(&fw);
    return 0;
}
