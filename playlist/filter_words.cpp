#include "playlist/filter_words.h"

#include <cstdlib>
#include <cstring>

#include "playlist/word_search.h"

static bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
static bool isBlank(char c) { return c == ' ' || c == '\t'; }

static const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

static void freeStored(char** store, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        std::free(store[i]);
        store[i] = nullptr;
    }
}

// One scan of the text by the tokenizer's rules. With `store` null it only
// counts; otherwise it stores words into store[capacity], the count of the
// counting scan. Words before a block comment can outnumber the final ones;
// past the capacity they are only counted, as the comment discards them.
// Returns the word count or -2 for an unclosed quote.
static int32_t scanWords(const char* text, uint8_t* inComment, char** store, int32_t capacity) {
    const char* p = text;
    int32_t n = 0;
    for (;;) {  // one round per block comment
        if (*inComment) {
            const char* close = std::strstr(p, "*/");
            if (!close) return 0;  // the rest is comment; nothing was kept
            *inComment = 0;
            p = close + 2;
        }
        p = skipBlanks(p);
        bool reopened = false;
        while (*p && !reopened) {
            if (*p == '#' || *p == ';') return n;
            if (*p == '/' && p[1] == '*') {
                *inComment = 1;
                if (store) freeStored(store, n < capacity ? n : capacity);
                n = 0;  // only the words after the last block comment count
                p += 2;
                reopened = true;
                break;
            }
            char quote = isQuote(*p) ? *p++ : 0;
            const char* start = p;
            while (*p) {
                if (p[0] == '$' && p[1] == '\\' && isQuote(p[2])) {
                    p += 3;  // an escaped quote stays in the word, all three bytes
                    continue;
                }
                if (quote ? *p == quote : isBlank(*p)) break;
                ++p;
            }
            if (quote && !*p) {
                if (store) freeStored(store, n < capacity ? n : capacity);
                return -2;
            }
            if (store && n < capacity) {
                size_t length = static_cast<size_t>(p - start);
                char* word = static_cast<char*>(std::malloc(length + 1));
                if (!word) {
                    freeStored(store, n);
                    return -1;  // out of memory: treated like no words
                }
                std::memcpy(word, start, length);
                word[length] = 0;
                store[n] = word;
            }
            ++n;
            if (quote) ++p;  // the next word may start right after the closing quote
            p = skipBlanks(p);
        }
        if (!reopened) return n;
    }
}

int32_t countWords(const char* text, uint8_t inComment) { return scanWords(text, &inComment, nullptr, 0); }

void clearWords(FilterWords* fw) {
    for (int32_t i = 0; i < fw->wordCount; ++i) std::free(fw->words[i]);
    std::free(fw->words);
    fw->words = nullptr;
    fw->wordCount = 0;
}

int32_t splitWords(FilterWords* fw, const char* text) {
    clearWords(fw);
    if (!text) return 0;
    uint8_t atEntry = fw->inComment;
    int32_t n = scanWords(text, &fw->inComment, nullptr, 0);
    if (n <= 0) return n == -2 ? -2 : 0;
    fw->inComment = atEntry;  // both scans start from the same state
    char** words = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    if (!words) return 0;
    int32_t stored = scanWords(text, &fw->inComment, words, n);
    if (stored != n) {  // only when memory ran out part-way
        std::free(words);
        return 0;
    }
    fw->words = words;
    fw->wordCount = n;
    return 0;
}

bool matchesAllWords(const char* path, const FilterWords* fw) {
    for (int32_t i = 0; i < fw->wordCount; ++i) {
        WordNeedle needle;
        prepareNeedle(&needle, fw->words[i]);
        if (!pathContains(path, &needle)) return false;
    }
    return true;
}
