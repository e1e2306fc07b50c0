/*
 * Filters a list of three normal items and one ID item, then checks the row map, a buffer of
 * 32-bit item numbers that count through the normal queue first, so the ID item is number 3.
 * Rebuilding the map also sets a flag that says whether the map applies, and the row count follows
 * that flag.
 */
#include <gtest/gtest.h>

#include <vector>

#include "playlist/list_filter.h"
#include "support/fake_host.h"

static std::vector<int32_t> rowsOf(const PluginInstance* inst) {
    const int32_t* r = static_cast<const int32_t*>(inst->rowMap.data);
    // The map's size is kept in bytes, and each entry takes four.
    return std::vector<int32_t>(r, r + inst->rowMap.usedBytes / 4);
}

struct ListFilter : ::testing::Test {
    PluginInstance* inst = nullptr;
    void SetUp() override {
        inst = createTestInstance();
        addItem(inst, 0, "C:\\Rock\\Alpha Live.mp3");
        addItem(inst, 0, "C:\\Jazz\\beta.mp3");
        addItem(inst, 0, "C:\\rock\\gamma.mp3");
        addItem(inst, 1, "C:\\IDs\\station live.wav");
    }
    void TearDown() override { destroyTestInstance(inst); }
};

TEST_F(ListFilter, KeepsGlobalNumbersOfMatchingItems) {
    struct Case {
        const char* filter;
        std::vector<int32_t> rows;
    } cases[] = {
        {"rock", {0, 2}},          // a folder name matches its items, any case
        {"LIVE", {0, 3}},          // across both queues, normal first
        {"rock live", {0}},
        {"nowhere", {}},
        {"mp3 \"\"", {0, 1, 2}},   // an empty word narrows nothing
    };
    for (const Case& c : cases) {
        rebuildRowMap(inst, c.filter);
        EXPECT_EQ(inst->rowMapActive, 1) << c.filter;
        EXPECT_EQ(rowsOf(inst), c.rows) << c.filter;
        EXPECT_EQ(rowCount(inst), static_cast<int32_t>(c.rows.size()));
    }
}

TEST_F(ListFilter, NoWordsShowsEverythingAndLeavesTheMapAlone) {
    rebuildRowMap(inst, "rock");
    for (const char* none : {"", "  ", "# comment", "\"unclosed", "/* open"}) {
        rebuildRowMap(inst, none);
        EXPECT_EQ(inst->rowMapActive, 0) << none;
        // The numbers from "rock" are still in the map although all four items are shown. Code
        // that reads the map must therefore check the active flag first.
        EXPECT_EQ(rowsOf(inst), (std::vector<int32_t>{0, 2})) << none;
        EXPECT_EQ(rowCount(inst), 4);
    }
}
