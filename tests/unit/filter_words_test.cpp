/*
 * Checks how a filter text is split into words and how paths are then matched against those words.
 * One record carries the words, their count and a flag for an open block comment, so a split can
 * depend on the one before it. A record starts zeroed, may be split again and again, and is
 * cleared at the end. The matcher is tested with fixed cases and then against a simple search on
 * pseudo-random strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlist/filter_words.h"

static std::vector<std::string> wordsOf(const FilterWords& fw) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < fw.wordCount; ++i) out.push_back(fw.words[i]);
    return out;
}

TEST(SplitWords, TableOfTexts) {
    using W = std::vector<std::string>;
    struct Case {
        const char* text;
        int32_t result;
        W words;
        uint8_t inCommentAfter;
    } cases[] = {
        {"", 0, {}, 0},
        {" \t \t", 0, {}, 0},
        {"rock live", 0, {"rock", "live"}, 0},
        {"  rock\t\tlive  ", 0, {"rock", "live"}, 0},
        {"\"best of\" 1999", 0, {"best of", "1999"}, 0},
        {"'a b' `c d`", 0, {"a b", "c d"}, 0},
        {"\"\" x", 0, {"", "x"}, 0},                   // an empty word
        {"\"ab\"cd", 0, {"ab", "cd"}, 0},              // a closing quote ends the word
        {"it's o\"k", 0, {"it's", "o\"k"}, 0},         // quotes inside a word are plain
        {"\"it's\"", 0, {"it's"}, 0},                  // another kind of quote inside
        {"\"a$\\\"b\" c", 0, {"a$\\\"b", "c"}, 0},     // an escaped quote stays, all three bytes
        {"x$\\'y z", 0, {"x$\\'y", "z"}, 0},
        {"a$\\", 0, {"a$\\"}, 0},                       // cut short: no escape
        {"# all comment", 0, {}, 0},
        {"  ;all comment", 0, {}, 0},
        {"rock ; live", 0, {"rock"}, 0},
        {"ab#c d;e", 0, {"ab#c", "d;e"}, 0},           // comment marks only start a word
        {"a/b a/*b", 0, {"a/b", "a/*b"}, 0},
        {"one /* two */ three", 0, {"three"}, 0},      // only the words after the comment
        {"one /*two*/three four", 0, {"three", "four"}, 0},
        {"one /* open", 0, {}, 1},
        {"a b c /* x */ d", 0, {"d"}, 0},              // more words before the comment than after
        {"/* a */ b /* c */", 0, {}, 0},
        {"\"open", -2, {}, 0},
        {"ok 'open", -2, {}, 0},
        {"\"a$\\\"", -2, {}, 0},                       // the escape cannot close it
    };
    for (const Case& c : cases) {
        FilterWords fw = {0, 0, nullptr};
        EXPECT_EQ(splitWords(&fw, c.text), c.result) << c.text;
        EXPECT_EQ(wordsOf(fw), c.words) << c.text;
        EXPECT_EQ(fw.inComment, c.inCommentAfter) << c.text;
        // Counting alone must agree with splitting: the same number of words, or -2 for an open
        // quote.
        EXPECT_EQ(countWords(c.text, 0), c.result == -2 ? -2 : static_cast<int32_t>(c.words.size())) << c.text;
        // Without words there is no array either, so a caller must go by the count before touching
        // the pointer.
        if (c.words.empty()) {
            EXPECT_EQ(fw.words, nullptr) << c.text;
        }
        clearWords(&fw);
    }
}

TEST(SplitWords, OpenBlockCommentCarriesIntoTheNextSplit) {
    // The same record is used throughout because the comment flag lives in it. The first text sets
    // the flag, the second is swallowed whole, and the third closes the comment and yields
    // "after". A new record for each text would lose that state.
    FilterWords fw = {0, 0, nullptr};
    EXPECT_EQ(splitWords(&fw, "a /* b"), 0);
    EXPECT_EQ(fw.inComment, 1);
    EXPECT_EQ(splitWords(&fw, "still inside"), 0);
    EXPECT_EQ(fw.wordCount, 0);
    EXPECT_EQ(splitWords(&fw, "end */ after"), 0);
    EXPECT_EQ(wordsOf(fw), std::vector<std::string>{"after"});
    EXPECT_EQ(fw.inComment, 0);
    EXPECT_EQ(splitWords(&fw, "x y"), 0);  // the same record split again replaces the words
    EXPECT_EQ(wordsOf(fw), (std::vector<std::string>{"x", "y"}));
    clearWords(&fw);
    EXPECT_EQ(fw.wordCount, 0);
    EXPECT_EQ(fw.words, nullptr);
}

TEST(MatchesAllWords, FoldsAsciiLettersOnly) {
    // All words must occur somewhere in the path, in any order. Only A to Z are folded: \xc4 and
    // \xe4 are a capital and a small letter in Windows-1252 but count as different bytes here.
    struct Case {
        const char* path;
        const char* filter;
        bool match;
    } cases[] = {
        {"C:\\Music\\Rock\\Live.mp3", "rock live", true},
        {"C:\\Music\\Rock\\Live.mp3", "LIVE ROCK", true},  // any order, any case
        {"C:\\Music\\Rock\\Live.mp3", "rock jazz", false},
        {"C:\\Music\\Rock\\a.mp3", "music", true},        // folders count
        {"c:\\music\\x.mp3", "\"music\\X\"", true},
        {"short", "longer than the path", false},
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"xxabab", "abab", true},
        {"aaab", "aab", true},                              // overlapping candidates
        {"\xc4rger.mp3", "\xe4rger", false},                // bytes past ASCII are not folded
        {"\xc4rger.mp3", "\xc4RGER", true},
        {"[1] track", "[1]", true},
        {"no digits", "\"\"", true},                        // an empty word narrows nothing
        {"", "\"\"", true},
        {"", "a", false},
        {"Zz", "zZ", true},
        {"path\\q", "Q", true},
        {"a_b", "A_B", true},
    };
    for (const Case& c : cases) {
        FilterWords fw = {0, 0, nullptr};
        ASSERT_EQ(splitWords(&fw, c.filter), 0) << c.filter;
        EXPECT_EQ(matchesAllWords(c.path, &fw), c.match) << c.path << " / " << c.filter;
        clearWords(&fw);
    }
}

// The jump search must agree with testing every position, for every anchor.
TEST(MatchesAllWords, AgreesWithAPositionByPositionSearch) {
    // The reference tries each start position in turn and folds both sides by adding 32 to A to Z,
    // so 'A' (65) becomes 'a' (97). It is slow but easy to check by eye.
    auto plain = [](const std::string& path, const std::string& word) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (word.size() > path.size()) return false;
        for (size_t s = 0; s + word.size() <= path.size(); ++s) {
            size_t i = 0;
            while (i < word.size() && fold(path[s + i]) == fold(word[i])) ++i;
            if (i == word.size()) return true;
        }
        return false;
    };
    // Ten characters, matching the % 10 below, so the terminator is not picked. So few letters
    // make full and partial matches frequent, which exercises the search's jumps.
    const char alphabet[] = "aAbBzZ\\ .1";
    // A fixed seed makes a failing round repeatable. The upper 16 bits are used because the low
    // bits of such a generator repeat after short periods.
    uint32_t seed = 7;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 20000; ++round) {
        std::string path, word;
        for (uint32_t n = next() % 12; n > 0; --n) path += alphabet[next() % 10];
        for (uint32_t n = 1 + next() % 4; n > 0; --n) word += alphabet[next() % 10];
        if (word.find(' ') != std::string::npos) continue;
        // The record is built by hand around a local string, so it is not passed to clearWords,
        // which is for words that splitWords stored.
        char* words[] = {&word[0]};
        FilterWords fw = {1, 0, words};
        ASSERT_EQ(matchesAllWords(path.c_str(), &fw), plain(path, word)) << path << " / " << word;
    }
}
