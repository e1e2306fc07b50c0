// Case-folded substring search that jumps between occurrences of one rare
// byte of the word (both cases) with strchr instead of testing every
// position, so a filter pass costs little more than reading the paths.
#pragma once
#include <cstdint>

struct WordNeedle {
    const char* text;
    int32_t length;
    int32_t anchor;   // offset of the byte the search jumps between
    char anchorLower;
    char anchorUpper;  // equal to anchorLower when it is no letter
};

void prepareNeedle(WordNeedle* needle, const char* word);

// True when the word occurs in the path; an empty word occurs everywhere.
bool pathContains(const char* path, const WordNeedle* needle);
