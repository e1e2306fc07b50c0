/*
 * Runs carrySelection over a table of row lists before and after a change, and checks both the
 * marks it writes for the new rows and the number it returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/selection_index.h"

// The rows are given as letters naming items; the same letter is the same
// item (the same address), whatever row it stands in.
TEST(SelectionCarry, FollowsTheItemsNotTheRowNumbers) {
    static char items[8][2] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    auto rows = [&](const std::string& letters) {
        std::vector<Item> out;
        // 'c' gives index 2; a letter past 'h' would read outside items.
        for (char l : letters) out.push_back(items[l - 'a']);
        return out;
    };
    struct Case {
        const char* name;
        // selected needs one digit per letter of before, as only the size of before is passed on.
        // In the first case c is marked at row 2 of abcde and stands at row 1 of bcdae, hence
        // 01000.
        std::string before, selected, after, wanted;  // selected/wanted: '1' per selected row
    } cases[] = {
        {"the front item went back", "abcde", "00100", "bcdae", "01000"},
        {"rows the filter hides", "abcde", "01010", "ace", "000"},
        {"an item that left the queues", "abcd", "1100", "acd", "100"},
        {"new rows are not selected", "ab", "11", "abcd", "1100"},
        {"an empty list", "", "", "abc", "000"},
        {"everything selected, reversed", "abcd", "1111", "dcba", "1111"},
        {"nothing selected", "abc", "000", "cab", "000"},
    };
    for (const Case& c : cases) {
        std::vector<Item> before = rows(c.before), after = rows(c.after);
        std::vector<uint8_t> selected;
        for (char s : c.selected) selected.push_back(s == '1');
        // The 9 shows up as '1' below, so a row left unwritten fails wherever '0' is wanted.
        std::vector<uint8_t> wanted(after.size(), 9);
        int32_t chosen = carrySelection(before.data(), selected.data(), static_cast<int32_t>(before.size()),
                                        after.data(), static_cast<int32_t>(after.size()), wanted.data());
        std::string got;
        for (uint8_t w : wanted) got += w ? '1' : '0';
        EXPECT_EQ(got, c.wanted) << c.name;
        EXPECT_EQ(chosen, static_cast<int32_t>(std::count(c.wanted.begin(), c.wanted.end(), '1'))) << c.name;
    }
}
