// Naming the queue of each item heard costs a look-up, not a pass over the
// queues: at a million items the player reads the plug-in's chunk only for
// a path that is in both queues, and its index holds 8 bytes per path.
#include <gtest/gtest.h>

#include "host/plugin/hosted_plugin.h"
#include "host/plugin/host_services.h"
#include "tests/win32/host_test_support.h"
#include "tests/win32/hosted_test.h"

namespace {

class QueueNames : public HostedTest {};

QueueIndex indexOf(const std::vector<std::string>& normal, const std::vector<std::string>& ids) {
    std::vector<uint8_t> chunk = encodeStateChunk(stateWith(normal, ids));
    QueueIndex index;
    index.build(chunk.data(), chunk.size());
    return index;
}

TEST_F(QueueNames, TheIndexTellsEachPathsQueues) {
    QueueIndex index = indexOf({"a", "b", "both", "b"}, {"id", "both", "ID"});
    struct Case {
        const char* path;
        int32_t queues;
    } cases[] = {{"a", 1}, {"b", 1}, {"id", 2}, {"ID", 2}, {"both", 3}, {"A", 0}, {"", 0}, {"c", 0}};
    for (const Case& c : cases) EXPECT_EQ(index.queuesOf(c.path), c.queues) << c.path;
    EXPECT_EQ(index.itemCount(), 5u) << "one entry per path";

    std::vector<uint8_t> cut = encodeStateChunk(stateWith({"a", "b"}, {"id"}));
    cut.resize(cut.size() - 8);  // the ID queue's entry gone
    QueueIndex partial;
    partial.build(cut.data(), cut.size());
    EXPECT_EQ(partial.queuesOf("b"), 1) << "what a damaged chunk holds is indexed";
    EXPECT_EQ(partial.queuesOf("id"), 0);
}

// An ID item first (a new instance starts with one), then two normal items
// and the first again, with a million items in the ID queue, which the
// longest ID interval leaves unplayed after the first; a is in both queues.
TEST_F(QueueNames, AMillionItemsCostOneChunkReadPerAmbiguousPath) {
    const uint32_t rate = 22050;
    std::string folder = freshFolder("queue-names");
    const std::string id = folder + "\\id.wav", a = folder + "\\a.wav", b = folder + "\\b.wav";
    for (const auto& [path, tag] : {std::pair<std::string, int>{id, 1}, {a, 2}, {b, 3}})
        ASSERT_TRUE(writeTaggedItem(path, tag, rate / 4, rate));
    std::vector<std::string> ids = {id};
    const size_t total = 1000000;
    ids.reserve(total);
    for (size_t i = ids.size(); i + 1 < total; ++i) ids.push_back(folder + "\\never\\" + std::to_string(i) + ".wav");
    ids.push_back(a);
    std::vector<uint8_t> chunk = encodeStateChunk(stateWith({a, b}, ids));
    std::vector<std::string>().swap(ids);
    setChunk(plugin.effect(), chunk);

    MemorySink sink;
    PlayerSettings settings;
    settings.sampleRate = rate;
    settings.totalFrames = 4 * (rate / 4);
    Player player(plugin.effect(), &sink, settings);
    player.indexQueues(chunk.data(), chunk.size());
    std::vector<uint8_t>().swap(chunk);
    EXPECT_EQ(player.queueIndex().itemCount(), total + 1) << "a is one entry";
    EXPECT_LE(player.queueIndex().bytes(), 8 * (total + 2)) << "8 bytes per path";
    player.start();
    player.runDeterministic();
    player.finish();

    std::vector<PlayedItem> items = player.playedItems();
    ASSERT_EQ(items.size(), 4u);
    const std::string paths[4] = {id, a, b, a};
    const int32_t queues[4] = {1, 0, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].path, paths[i]) << i;
        EXPECT_EQ(items[i].queue, queues[i]) << i;
    }
    EXPECT_EQ(player.chunkReads(), 2) << "only a, in both queues, asks the plug-in for its current queue, each time";
}

TEST_F(QueueNames, WithoutAnIndexGivenThePlayerBuildsOneAtStart) {
    const uint32_t rate = 22050;
    std::string folder = freshFolder("queue-names-start");
    const std::string a = folder + "\\a.wav", id = folder + "\\id.wav";
    ASSERT_TRUE(writeTaggedItem(a, 1, rate / 4, rate));
    ASSERT_TRUE(writeTaggedItem(id, 2, rate / 4, rate));
    setChunk(plugin.effect(), encodeStateChunk(stateWith({a}, {id})));
    MemorySink sink;
    PlayerSettings settings;
    settings.sampleRate = rate;
    settings.totalFrames = 2 * (rate / 4);
    Player player(plugin.effect(), &sink, settings);
    player.start();
    player.runDeterministic();
    player.finish();
    std::vector<PlayedItem> items = player.playedItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].queue, 1);
    EXPECT_EQ(items[1].queue, 0);
    EXPECT_EQ(player.chunkReads(), 1);
}

}  // namespace
