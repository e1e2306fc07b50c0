#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/grow_buffer.h"
#include "engine/play_queue.h"
#include "support/fake_host.h"

TEST(GrowBuffer, DoublesOrGrowsAStepAndShrinksOnlyWhenMostLiesIdle) {
    struct Step {
        int32_t n;
        int32_t allocated;
    } steps[] = {
        {4, 4100},        // first growth: N + granularity
        {4100, 4100},     // fits exactly
        {4101, 8200},     // doubles: more than a step spare
        {100, 8200},      // idle bytes 8100 <= 16384: kept
        {20000, 24096},   // a step spare is more than doubling
        {24097, 48192},   // doubles
        {13000, 48192},   // 35192 idle, but not three quarters: kept
        {12000, 12000},   // three quarters and over 16384 idle: exact size
        {12001, 24000},   // doubles again
        {0, 0},           // empty frees the block
    };
    GrowBuffer b;
    initGrowBuffer(&b);
    for (const Step& s : steps) {
        ASSERT_TRUE(resize(&b, s.n));
        EXPECT_EQ(b.allocatedBytes, s.allocated) << s.n;
        EXPECT_EQ(b.usedBytes, s.n);
    }
    EXPECT_EQ(b.data, nullptr);
}

// Blocks above 64 KiB cannot be had, as near the end of a 32-bit address
// space: growth past a 40,000-byte block settles for the step, and fails,
// keeping every byte, only when the step cannot be had either.
TEST(GrowBuffer, SettlesForTheStepWhenTheDoubledBlockCannotBeHad) {
    BlockSource plain = growBufferBlocks;
    growBufferBlocks = [](size_t bytes) { return bytes > 65536 ? nullptr : std::malloc(bytes); };
    GrowBuffer b;
    initGrowBuffer(&b);
    ASSERT_TRUE(resize(&b, 40000));
    std::memset(b.data, 7, 40000);
    struct Step {
        int32_t n;
        bool grows;
        int32_t allocated;
    } steps[] = {
        {45000, true, 49096},   // 88,192 doubled: too much; the step fits
        {60000, true, 64096},   // again
        {61440, true, 64096},   // fits the block
        {64096, true, 64096},
        {64097, false, 64096},  // even the step is above 64 KiB
    };
    for (const Step& s : steps) {
        EXPECT_EQ(resize(&b, s.n), s.grows) << s.n;
        EXPECT_EQ(b.allocatedBytes, s.allocated) << s.n;
    }
    EXPECT_EQ(b.usedBytes, 64096);
    const unsigned char* bytes = static_cast<const unsigned char*>(b.data);
    EXPECT_TRUE(bytes[0] == 7 && bytes[39999] == 7);
    releaseGrowBuffer(&b);
    growBufferBlocks = plain;
}

TEST(GrowBuffer, AMillionAppendsReallocateFewTimes) {
    GrowBuffer b;
    initGrowBuffer(&b);
    int32_t reallocations = 0, last = 0;
    for (int32_t i = 0; i < 1000000; ++i) {
        ASSERT_TRUE(appendBytes(&b, &i, 4));
        if (b.allocatedBytes != last) ++reallocations, last = b.allocatedBytes;
    }
    EXPECT_LE(reallocations, 30);  // a fixed step would take about 1,000
    EXPECT_EQ(static_cast<int32_t*>(b.data)[999999], 999999);
    // Removing one by one shrinks a few times only, and never below the used size.
    reallocations = 0;
    for (int32_t n = 1000000; n > 0; --n) {
        ASSERT_TRUE(resize(&b, (n - 1) * 4));
        if (b.allocatedBytes != last) ++reallocations, last = b.allocatedBytes;
        ASSERT_GE(b.allocatedBytes, b.usedBytes);
    }
    EXPECT_LE(reallocations, 12);
    EXPECT_EQ(b.data, nullptr);
}

TEST(GrowBuffer, SizeHoveringAfterAShrinkReallocatesOnce) {
    GrowBuffer b;
    initGrowBuffer(&b);
    ASSERT_TRUE(resize(&b, 36145));
    ASSERT_TRUE(resize(&b, 8000));
    ASSERT_EQ(b.allocatedBytes, 8000);  // shrunk to the exact size
    int32_t reallocations = 0, last = b.allocatedBytes;
    for (int32_t k = 0; k < 100; ++k) {
        ASSERT_TRUE(resize(&b, 8000 + (k & 1) * 8));
        if (b.allocatedBytes != last) ++reallocations, last = b.allocatedBytes;
    }
    EXPECT_EQ(reallocations, 1);  // the first step past the end grows; nothing shrinks it back
    releaseGrowBuffer(&b);
}

TEST(GrowBuffer, KeepsContentsAcrossReallocation) {
    GrowBuffer b;
    initGrowBuffer(&b);
    for (int i = 0; i < 10000; ++i) {
        uint8_t v = uint8_t(i);
        ASSERT_TRUE(appendBytes(&b, &v, 1));
    }
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(static_cast<uint8_t*>(b.data)[i], uint8_t(i));
    EXPECT_EQ(b.allocatedBytes, 16388);  // grew at 1, 4098 and 8195 bytes
    ASSERT_TRUE(resize(&b, 10));         // 16378 idle bytes: not over 16384, kept
    EXPECT_EQ(b.allocatedBytes, 16388);
    EXPECT_FALSE(resize(&b, -1));
    releaseGrowBuffer(&b);
}

TEST(PlayQueue, LookupsAnswerSentinels) {
    PlayQueue q;
    initQueue(&q);
    EXPECT_EQ(get(&q, 0), nullptr);
    EXPECT_EQ(find(&q, nullptr), -1);
    removeAt(&q, 0, true);  // nothing to remove: no change
    Item a = append(&q, newItem("same"));
    Item b = append(&q, newItem("same"));
    EXPECT_EQ(q.buffer.allocatedBytes, static_cast<int32_t>(2 * sizeof(Item)) - static_cast<int32_t>(sizeof(Item)) + 4096);
    EXPECT_EQ(get(&q, 2), nullptr);
    EXPECT_EQ(get(&q, -1), nullptr);
    EXPECT_EQ(find(&q, a), 0);
    EXPECT_EQ(find(&q, b), 1);  // equal text, distinct items
    char other[] = "same";
    EXPECT_EQ(find(&q, other), -1);
    clear(&q, true);
    EXPECT_EQ(count(&q), 0);
    EXPECT_EQ(q.buffer.data, nullptr);
}

TEST(PlayQueue, InsertClampsAndRemoveShifts) {
    PlayQueue q;
    initQueue(&q);
    Item b = newItem("b");
    ASSERT_EQ(append(&q, b), b);
    EXPECT_EQ(q.buffer.allocatedBytes, static_cast<int32_t>(sizeof(Item)) + 4096);  // 4100 on 32-bit
    insertAt(&q, 99, newItem("c"));
    insertAt(&q, -5, newItem("a"));
    ASSERT_EQ(count(&q), 3);
    EXPECT_STREQ(get(&q, 0), "a");
    EXPECT_STREQ(get(&q, 1), "b");
    EXPECT_STREQ(get(&q, 2), "c");
    removeAt(&q, 1, false);
    EXPECT_STREQ(get(&q, 1), "c");
    std::free(b);
    static int released;
    released = 0;
    clear(&q, true, [](Item i) { ++released; std::free(i); });
    EXPECT_EQ(released, 2);
}

TEST(PlayQueue, RemovingTheOnlyItemFreesTheBlock) {
    PlayQueue q;
    initQueue(&q);
    append(&q, newItem("x"));
    removeAt(&q, 0, true);
    EXPECT_EQ(q.buffer.data, nullptr);
    EXPECT_EQ(q.buffer.allocatedBytes, 0);
}

class Rows : public ::testing::Test {
protected:
    void SetUp() override {
        inst = createTestInstance();
        ASSERT_NE(inst, nullptr);
        for (const char* p : {"N1", "N2", "N3"}) addItem(inst, 0, p);
        addItem(inst, 1, "D1");
    }
    void TearDown() override { destroyTestInstance(inst); }
    PluginInstance* inst = nullptr;
};

TEST_F(Rows, MapAcrossBothQueuesAndThroughTheRowMap) {
    EXPECT_EQ(rowCount(inst), 4);
    struct Case {
        int32_t row;
        const char* path;
        int32_t queue, index;
    } unfiltered[] = {{0, "N1", 0, 0}, {2, "N3", 0, 2}, {3, "D1", 1, 0}, {4, nullptr, -9, -9}, {-1, nullptr, -9, -9}};
    for (const Case& c : unfiltered) {
        Item path = nullptr;
        int32_t q = -9, i = -9;
        rowToItem(inst, c.row, &path, &q, &i);
        EXPECT_EQ(path ? std::string(path) : "", c.path ? c.path : "") << c.row;
        EXPECT_EQ(q, c.queue);
        EXPECT_EQ(i, c.index);
    }
    int32_t map[] = {3, 1, 7};
    resize(&inst->rowMap, sizeof map);
    memcpy(inst->rowMap.data, map, sizeof map);
    inst->rowMapActive = 1;
    EXPECT_EQ(rowCount(inst), 3);
    Item path = nullptr;
    int32_t q = -9, i = -9;
    rowToItem(inst, 0, &path, &q, &i);
    EXPECT_STREQ(path, "D1");
    path = nullptr;
    rowToItem(inst, 2, &path, &q, &i);  // stale number beyond both queues
    EXPECT_EQ(path, nullptr);
    rowToItem(inst, 3, &path, &q, &i);  // beyond the map
    EXPECT_EQ(path, nullptr);
}

TEST_F(Rows, InUseCountCountsRetiredAndPlayingOfThatQueue) {
    FakeSource* a = new FakeSource(1, 10, 1000);
    FakeSource* b = new FakeSource(2, 10, 1000);
    inst->finishedSource = a;
    inst->finishedQueue = 0;
    inst->currentSource = b;
    inst->currentQueue = 0;
    EXPECT_EQ(inUseCount(inst, 0), 2);
    EXPECT_EQ(inUseCount(inst, 1), 0);
    inst->currentQueue = 1;
    EXPECT_EQ(inUseCount(inst, 0), 1);
    EXPECT_EQ(inUseCount(inst, 1), 1);
}

TEST(PlayQueue, MoveEntryShiftsTheOthersAndNeedsNoMemory) {
    PlayQueue q;
    initQueue(&q);
    for (const char* t : {"a", "b", "c", "d"}) append(&q, newItem(t));
    void* block = q.buffer.data;
    struct Case {
        int32_t from, to;
        const char* order;
    } cases[] = {{0, 3, "bcda"}, {3, 0, "abcd"}, {1, 2, "acbd"}, {2, 2, "acbd"}, {-1, 2, "acbd"}, {0, 4, "acbd"}};
    for (const Case& c : cases) {
        moveEntry(&q, c.from, c.to);
        std::string order;
        for (int32_t i = 0; i < count(&q); ++i) order += get(&q, i);
        EXPECT_EQ(order, c.order) << c.from << "->" << c.to;
    }
    EXPECT_EQ(q.buffer.data, block);
    clear(&q, true);
}
