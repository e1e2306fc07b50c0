/*
 * Saves and loads an instance's state through its effect dispatcher, then checks the bytes and the
 * resulting parameters, queues and current queue. chunkOf and load wrap the two chunk calls, while
 * putInt and putFloat build input by hand, so that damaged layouts can be tried too. A chunk is a
 * parameter count, that many floats, the current queue, then two lists of length-prefixed texts,
 * each closed by a zero length. The playback test also needs idle and render calls in turn: idle
 * prepares a source, the next render takes it up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render.h"
#include "shell/state_chunk.h"
#include "support/fake_host.h"

using Bytes = std::vector<uint8_t>;

// The bytes are copied out, so a later call on the instance cannot change a result already taken.
static Bytes chunkOf(PluginInstance* inst) {
    void* data = nullptr;
    VstIntPtr n = inst->effect.dispatcher(&inst->effect, effGetChunk, 0, 0, &data, 0);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return Bytes(p, p + n);
}

// The size travels in the value argument. The cast drops const only because the dispatcher takes a
// plain void pointer.
static void load(PluginInstance* inst, const Bytes& b) {
    inst->effect.dispatcher(&inst->effect, effSetChunk, 0, (VstIntPtr)b.size(), (void*)b.data(), 0);
}

// Low byte first, whatever the machine's own order: 5 becomes 05 00 00 00. The shift works on the
// unsigned value, so -1 gives four FF bytes.
static void putInt(Bytes* b, int32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
// Copies the bit pattern instead of converting the value, so a float comes back exactly and can be
// compared with ==.
static void putFloat(Bytes* b, float f) {
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    putInt(b, bits);
}

class Chunk : public ::testing::Test {
protected:
    void SetUp() override { inst = createTestInstance(); }
    void TearDown() override { destroyTestInstance(inst); }
    PluginInstance* inst = nullptr;
};

TEST_F(Chunk, NewInstanceGivesThe36DefaultBytes) {
    const Bytes expected = {0x05, 0, 0, 0, 0, 0, 0x80, 0x3F, 0x0E, 0x74, 0x5A, 0x3B, 0xBF, 0xC2, 0x01, 0x3C, 0, 0, 0, 0x3F,
                            0, 0, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(chunkOf(inst), expected);
}

TEST_F(Chunk, RoundTripCarriesParametersQueuesAndCurrentQueue) {
    addItem(inst, 0, "C:\\music\\a.wav");
    addItem(inst, 0, "");  // left out: its length would read as the end
    addItem(inst, 0, "b.wav");
    addItem(inst, 1, "D:/ids/one.wav");
    inst->effect.setParameter(&inst->effect, 3, 0.3f);
    inst->effect.setParameter(&inst->effect, 1, 7.5f);  // unclamped values travel too
    inst->currentQueue = 1;
    Bytes saved = chunkOf(inst);
    // 36 bytes are the empty state: 4 for the count, 20 for five floats, 4 for the current queue
    // and 4 for each list end. The three texts bring it to 81; the empty one adds nothing, not
    // even its length.
    EXPECT_EQ(saved.size(), 36u + (4 + 14) + (4 + 5) + (4 + 14));

    PluginInstance* other = createTestInstance();
    addItem(other, 1, "dropped by the load");
    load(other, saved);
    EXPECT_EQ(queueTexts(other, 0), (std::vector<std::string>{"C:\\music\\a.wav", "b.wav"}));
    EXPECT_EQ(queueTexts(other, 1), std::vector<std::string>{"D:/ids/one.wav"});
    EXPECT_EQ(other->currentQueue.load(), 1);
    EXPECT_EQ(other->paramValues[3], 0.3f);
    EXPECT_EQ(other->paramValues[1], 7.5f);
    // Saving the loaded state again must give the same bytes, which also catches anything left
    // over from the item queued before the load.
    EXPECT_EQ(chunkOf(other), saved);
    destroyTestInstance(other);
}

TEST_F(Chunk, ShortAndOddChunksAreReadAsFarAsTheyGo) {
    struct Case {
        const char* name;
        Bytes bytes;
        float param0, param3;  // expected after the load (defaults 1 and 0.5)
        int32_t currentQueue;
        std::vector<std::string> normal, ids;
    };
    // The floats rise by 1 from first, so a value shows which position it was read from. A
    // negative n writes the count alone.
    auto params = [](int32_t n, float first) {
        Bytes b;
        putInt(&b, n);
        for (int i = 0; i < n; ++i) putFloat(&b, first + i);
        return b;
    };
    Bytes count3 = params(3, 0.25f);
    putInt(&count3, 0);
    // Two floats more than there are parameters: they must be stepped over, or the current queue
    // and the ID list behind them would be read from the wrong place. Parameter 3 gets 0.125 + 3 =
    // 3.125.
    Bytes count7 = params(7, 0.125f);
    putInt(&count7, 1);
    putInt(&count7, 0);
    putInt(&count7, 2);
    count7.push_back('i');
    count7.push_back('d');
    putInt(&count7, 0);
    Bytes huge;
    // 1073741824 times 4 bytes is 2 to the 32nd, which wraps to 0 in 32-bit arithmetic, so a size
    // check done that way would let this count through.
    putInt(&huge, 1073741824);
    putInt(&huge, 0);
    putInt(&huge, 0);
    Bytes noLists = params(5, 0.0f);
    Bytes tooLong = params(5, 0.0f);
    putInt(&tooLong, 0);
    putInt(&tooLong, 1);
    tooLong.push_back('a');
    // Announces 50 bytes where one follows: the entry is dropped, but "a" before it stays.
    putInt(&tooLong, 50);
    tooLong.push_back('b');
    Bytes negative = params(-1, 0.0f);

    const Case cases[] = {
        {"3 bytes", {5, 0, 0}, 1, 0.5f, 7, {}, {}},
        {"count 3", count3, 0.25f, 0.5f, 0, {}, {}},
        {"count 7", count7, 0.125f, 3.125f, 1, {}, {"id"}},
        {"huge count", huge, 1, 0.5f, 7, {}, {}},
        {"no lists", noLists, 0, 3, 7, {}, {}},
        {"length past the end", tooLong, 0, 3, 0, {"a"}, {}},
        {"negative count", negative, 1, 0.5f, 7, {}, {}},
    };
    for (const Case& c : cases) {
        PluginInstance* fresh = createTestInstance();
        addItem(fresh, 0, "old");
        // No chunk here stores 7, so finding it after the load means reading stopped before the
        // current queue. The old item, by contrast, must go in every case, even with 3 bytes.
        fresh->currentQueue = 7;
        fresh->uiRefresh = 0;
        load(fresh, c.bytes);
        EXPECT_EQ(fresh->paramValues[0], c.param0) << c.name;
        EXPECT_EQ(fresh->paramValues[3], c.param3) << c.name;
        EXPECT_EQ(fresh->currentQueue.load(), c.currentQueue) << c.name;
        EXPECT_EQ(queueTexts(fresh, 0), c.normal) << c.name;
        EXPECT_EQ(queueTexts(fresh, 1), c.ids) << c.name;
        EXPECT_EQ(fresh->uiRefresh.load(), 1) << c.name;
        destroyTestInstance(fresh);
    }
}

TEST_F(Chunk, IgnoredOnceTheEditorHasOpenedAndWithANullPointer) {
    // Taken while the queues are empty: if this chunk were loaded, "kept" would disappear.
    Bytes other = chunkOf(inst);
    addItem(inst, 0, "kept");
    inst->acceptChunks = 0;
    load(inst, other);
    EXPECT_EQ(queueTexts(inst, 0), std::vector<std::string>{"kept"});
    inst->acceptChunks = 1;
    EXPECT_EQ(inst->effect.dispatcher(&inst->effect, effSetChunk, 0, 100, nullptr, 0), 0);
    EXPECT_EQ(inst->effect.dispatcher(&inst->effect, effGetChunk, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(queueTexts(inst, 0), std::vector<std::string>{"kept"});
}

// Loaded during playback, as at an undo before the editor was opened: the
// playing item plays out and goes back into none of the loaded queues, the
// old prepared item is dropped and the loaded queues start from the front.
TEST_F(Chunk, LoadedWhileAnItemPlaysTheNewQueuesStartFromTheirFirstEntry) {
    inst->sampleRate = 1000;
    fakeMedia.rate = 1000;
    // Both old items get id 1 and the new ones 2, 3 and 4, so the left channel tells them apart.
    // Each lasts 300 frames, three blocks.
    for (const char* p : {"old1", "old2", "new1", "new2", "new3"}) fakeMedia.files.push_back({p, p[0] == 'o' ? 1 : 2 + p[3] - '1', 300});
    addItem(inst, 0, "old1");
    addItem(inst, 0, "old2");
    std::vector<float> l(100), r(100);
    float* outs[2] = {l.data(), r.data()};
    inst->effect.dispatcher(&inst->effect, effIdle, 0, 0, nullptr, 0);
    processReplacing(&inst->effect, nullptr, outs, 100);  // old1 plays
    inst->effect.dispatcher(&inst->effect, effIdle, 0, 0, nullptr, 0);  // old2 prepared
    ASSERT_NE(inst->pendingSource.load(), nullptr);

    Bytes b;
    putInt(&b, 5);
    // Parameters 1 and 3, crossfade and random, are 0, so items neither overlap nor change order.
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f}) putFloat(&b, v);
    putInt(&b, 0);  // saved while a normal item played
    for (const char* p : {"new1", "new2", "new3"}) {
        putInt(&b, 4);
        b.insert(b.end(), p, p + 4);
    }
    putInt(&b, 0);
    putInt(&b, 0);
    int destroyedBefore = fakeMedia.destroyed;
    load(inst, b);
    EXPECT_EQ(inst->pendingSource.load(), nullptr);
    // Just one source goes, the prepared old2; old1 is still being played and must outlive the
    // load.
    EXPECT_EQ(fakeMedia.destroyed, destroyedBefore + 1);
    // The stored 0 is not kept while an item plays, unlike in the test below where nothing does.
    EXPECT_EQ(inst->currentQueue.load(), -1);

    std::vector<int> starts;
    for (int block = 0; block < 12; ++block) {
        inst->effect.dispatcher(&inst->effect, effIdle, 0, 0, nullptr, 0);
        processReplacing(&inst->effect, nullptr, outs, 100);
        // An item starts where the right channel is 0 and the left is not; silence has 0 in both.
        // The 1200 frames hold the last 200 of old1, 300 for each new item and 100 of new1 again.
        for (int j = 0; j < 100; ++j)
            if (r[j] == 0 && l[j] != 0) starts.push_back(int(l[j]));
    }
    EXPECT_EQ(starts, (std::vector<int>{2, 3, 4, 2}));  // old1 played out, then new1, new2, new3
    EXPECT_EQ(count(&inst->queues[0]), 3);
}

TEST_F(Chunk, LoadedWhileNothingPlaysKeepsTheStoredCurrentQueue) {
    Bytes b;
    putInt(&b, 0);
    putInt(&b, 1);
    putInt(&b, 0);
    putInt(&b, 0);
    load(inst, b);
    EXPECT_EQ(inst->currentQueue.load(), 1);
}
