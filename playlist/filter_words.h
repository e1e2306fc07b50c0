// The filter box's words: a line tokenizer with quoting and comments, and
// the case-folded test of a path against every word.
#pragma once
#include <cstdint>

struct FilterWords {
    int32_t wordCount;
    uint8_t inComment;  // a "/*" is still open; carried into the next split
    char** words;       // wordCount owned strings, null when there are none
};

// Replaces the words held so far. 0 on success (also with no words), -2 when
// a quoted word is not closed by the end of the text (then no words).
// The array and every word are allocated at their exact sizes.
int32_t splitWords(FilterWords* fw, const char* text);

// True when every word occurs in the path, letters A-Z folded.
bool matchesAllWords(const char* path, const FilterWords* fw);

void clearWords(FilterWords* fw);

// The counting scan alone: the number of words splitWords would store
// starting in `inComment`, or -2.
int32_t countWords(const char* text, uint8_t inComment);
