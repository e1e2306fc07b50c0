#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/item_table.h"
#include "engine/selection_index.h"

// The index at each item's turn as the rules count it: the entries before it
// not gone yet, counted one by one.
static int32_t countedIndex(const std::vector<uint8_t>& marks, int32_t position) {
    int32_t open = 0;
    for (int32_t i = 0; i < position; ++i) open += marks[i] != kEntryGone;
    return std::min(open, 3);
}

TEST(QueueFront, EveryTurnIndexEqualsTheCountOfEntriesLeftBefore) {
    unsigned r = 4242;
    auto next = [&r](int n) { return static_cast<int>((r = r * 1103515245u + 12345u) >> 16) % n; };
    for (int round = 0; round < 3000; ++round) {
        int32_t size = next(14);
        std::vector<uint8_t> marks(static_cast<size_t>(size) + 1, kEntryStays);  // + 1 as the index allocates
        for (int32_t i = 0; i < size; ++i) marks[i] = next(5) == 0 ? kEntryGone : next(2) ? kEntryGoes : kEntryStays;
        std::vector<int32_t> turns;  // any order: the selection need not follow the queue
        for (int32_t i = 0; i < size; ++i)
            if (marks[i] == kEntryGoes) turns.push_back(i);
        for (int32_t j = static_cast<int32_t>(turns.size()) - 1; j > 0; --j) std::swap(turns[j], turns[next(j + 1)]);
        if (next(3) == 0) std::reverse(turns.begin(), turns.end());
        std::vector<uint8_t> model = marks;
        QueueFront front;
        initQueueFront(&front, marks.data(), size);
        for (int32_t p : turns) {
            ASSERT_EQ(takeAtTurn(&front, p), countedIndex(model, p)) << "round " << round << " position " << p;
            model[p] = kEntryGone;
        }
        EXPECT_EQ(marks, model) << "round " << round;
    }
}

// Small and large tables: every stored item answers with its first value;
// absent items, null and a table that could not be made answer -1.
TEST(ItemTable, AnswersWithTheFirstValueStored) {
    for (int32_t n : {5, 3000, 20000}) {
        std::vector<char> stored(static_cast<size_t>(n)), absent(8 * static_cast<size_t>(n));
        ItemTable t = {};
        ASSERT_TRUE(initItemTable(&t, n + 1));
        for (int32_t k = 0; k < n; ++k) insertFirst(&t, &stored[k], k);
        insertFirst(&t, &stored[0], 99);  // the first value stays
        insertFirst(&t, nullptr, 7);
        for (int32_t k = 0; k < n; ++k) ASSERT_EQ(lookupItem(&t, &stored[k]), k) << "n " << n << " key " << k;
        for (char& c : absent) ASSERT_EQ(lookupItem(&t, &c), -1) << "n " << n;
        EXPECT_EQ(lookupItem(&t, nullptr), -1);
        releaseItemTable(&t);
        EXPECT_EQ(lookupItem(&t, &stored[0]), -1);
    }
}
