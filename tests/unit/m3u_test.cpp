#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "playlist/m3u.h"
#include "support/fake_host.h"

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

static void writeBytes(const fs::path& p, const std::string& bytes) {
    FILE* f = std::fopen(p.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

static std::string readBytes(const fs::path& p) {
    std::string out;
    FILE* f = std::fopen(p.string().c_str(), "rb");
    if (!f) return "<missing>";
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
    return out;
}

struct M3u : ::testing::Test {
    PluginInstance* inst = nullptr;
    fs::path dir;
    void SetUp() override {
        inst = createTestInstance();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("sembro_m3u_") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        destroyTestInstance(inst);
        fs::remove_all(dir);
    }
    std::string file(const std::string& name) { return (dir / name).string(); }
    void readText(const std::string& bytes) {
        writeBytes(dir / "list.m3u", bytes);
        ASSERT_TRUE(readPlaylist(inst, file("list.m3u").c_str()));
    }
};

TEST_F(M3u, LineKindsAndCategories) {
    std::string longLine(5000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        Texts normal, id;
    } cases[] = {
        {"extended directives are comments", "#EXTM3U\r\n#EXTINF:12,Title\r\nX:\\a.mp3\r\nX:\\b.mp3\r\n", {"X:\\a.mp3", "X:\\b.mp3"}, {}},
        {"tag in lower case, after spaces", "  #sembrolinat_cat=1\na\n#Sembrolinat_Cat=0\nb\n", {"b"}, {"a"}},
        {"tab before a tag makes an entry", "\t#SEMBROLINAT_CAT=1\nc\n", {"\t#SEMBROLINAT_CAT=1", "c"}, {}},
        {"numbers read like atoi", "#SEMBROLINAT_CAT= 1\na\n#SEMBROLINAT_CAT=\nb\n#SEMBROLINAT_CAT=1abc\nc\n#SEMBROLINAT_CAT=+0\nd\n",
         {"b", "d"}, {"a", "c"}},
        {"other categories skip entries", "#SEMBROLINAT_CAT=2\na\n#SEMBROLINAT_CAT=-1\nb\n#SEMBROLINAT_CAT=4294967297\nc\n#SEMBROLINAT_CAT=1\nd\n",
         {}, {"d"}},
        {"spaces kept inside entries", "  two spaces  \n   \n\nend\n", {"  two spaces  ", "end"}, {}},
        {"a byte-order mark makes an entry", "\xEF\xBB\xBF#EXTM3U\nx\n", {"\xEF\xBB\xBF#EXTM3U", "x"}, {}},
        {"every line end accepted", "a\r\nb\nc\r\r\nd", {"a", "b", "c", "d"}, {}},
        {"a CR inside a line stays", "a\rb\n", {"a\rb"}, {}},
        {"long lines come in 4095-byte pieces", longLine + "\r\n", {longLine.substr(0, 4095), longLine.substr(4095)}, {}},
        {"each piece is a line of its own", std::string(4095, ' ') + "#SEMBROLINAT_CAT=1\nq\n", {}, {"q"}},
        {"an empty file", "", {}, {}},
    };
    for (const Case& c : cases) {
        clear(&inst->queues[0], true);
        clear(&inst->queues[1], true);
        readText(c.bytes);
        EXPECT_EQ(queueTexts(inst, 0), c.normal) << c.name;
        EXPECT_EQ(queueTexts(inst, 1), c.id) << c.name;
    }
}

TEST_F(M3u, EntriesResolveAsWrittenElseBesideThePlaylist) {
    writeBytes(dir / "here.mp3", "");
    std::string absolute = file("here.mp3");
    readText("here.mp3\nmissing.mp3\n" + absolute + "\n");
    EXPECT_EQ(queueTexts(inst, 0), (Texts{file("here.mp3"), "missing.mp3", absolute}));
}

static bool recordProbe(void* ctx, const char* path) {
    static_cast<Texts*>(ctx)->push_back(path);
    return false;
}

TEST(M3uLines, FolderlessPlaylistTriesEntriesOnlyAsWritten) {
    PluginInstance* inst = createTestInstance();
    char folder[16];
    playlistFolder("list.m3u", folder, sizeof folder);
    EXPECT_STREQ(folder, "");
    playlistFolder("C:\\a/b\\list.m3u", folder, sizeof folder);
    EXPECT_STREQ(folder, "C:\\a/b\\");
    const char bytes[] = "one\ntwo\n";
    MemoryLines lines = {bytes, sizeof bytes - 1};
    Texts probes;
    PlaylistInput input = {nextMemoryLine, &lines, recordProbe, &probes};
    readPlaylistLines(inst, &input, "");
    EXPECT_EQ(probes, (Texts{"one", "two"}));
    probes.clear();
    lines = {bytes, sizeof bytes - 1};
    readPlaylistLines(inst, &input, "D:\\");
    EXPECT_EQ(probes, (Texts{"one", "D:\\one", "two", "D:\\two"}));
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"one", "two", "one", "two"}));
    destroyTestInstance(inst);
}

TEST(M3uLines, ALineStartingWithANulByteEndsTheReading) {
    PluginInstance* inst = createTestInstance();
    const char bytes[] = "a\nb\0c\n\0d\ne\n";
    MemoryLines lines = {bytes, sizeof bytes - 1};
    Texts probes;
    PlaylistInput input = {nextMemoryLine, &lines, recordProbe, &probes};
    readPlaylistLines(inst, &input, "");
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"a", "b"}));  // a NUL inside a line cuts it there
    destroyTestInstance(inst);
}

TEST_F(M3u, WritesTagsOnlyBeforeNonEmptyQueuesWithCrLf) {
    ASSERT_TRUE(writePlaylist(inst, file("empty.m3u").c_str()));
    EXPECT_EQ(readBytes(dir / "empty.m3u"), "");
    addItem(inst, 1, "C:\\id one.wav");
    addItem(inst, 1, " C:\\id two.wav ");
    ASSERT_TRUE(writePlaylist(inst, file("ids.m3u").c_str()));
    EXPECT_EQ(readBytes(dir / "ids.m3u"), "#SEMBROLINAT_CAT=1\r\nC:\\id one.wav\r\n C:\\id two.wav \r\n");
    addItem(inst, 0, "C:\\n.mp3");
    ASSERT_TRUE(exportPlaylist(inst, file("both.m3u").c_str()));
    EXPECT_EQ(readBytes(dir / "both.m3u"),
              "#SEMBROLINAT_CAT=0\r\nC:\\n.mp3\r\n#SEMBROLINAT_CAT=1\r\nC:\\id one.wav\r\n C:\\id two.wav \r\n");
}

TEST_F(M3u, RoundTripGivesTheSameQueuesAndAppendsToExistingOnes) {
    for (int i = 0; i < 300; ++i) addItem(inst, i % 3 == 0, "C:\\Music\\" + std::to_string(i) + " track.mp3");
    Texts normal = queueTexts(inst, 0), id = queueTexts(inst, 1);
    ASSERT_TRUE(writePlaylist(inst, file("all.m3u").c_str()));
    PluginInstance* other = createTestInstance();
    ASSERT_TRUE(readPlaylist(other, file("all.m3u").c_str()));
    EXPECT_EQ(queueTexts(other, 0), normal);
    EXPECT_EQ(queueTexts(other, 1), id);
    ASSERT_TRUE(readPlaylist(other, file("all.m3u").c_str()));
    EXPECT_EQ(count(&other->queues[0]), 2 * static_cast<int32_t>(normal.size()));
    EXPECT_EQ(get(&other->queues[1], static_cast<int32_t>(id.size())), id[0]);
    destroyTestInstance(other);
}

TEST_F(M3u, FilesThatCannotBeOpenedReportFalse) {
    addItem(inst, 0, "kept.mp3");
    EXPECT_FALSE(readPlaylist(inst, file("absent.m3u").c_str()));
    EXPECT_EQ(queueTexts(inst, 0), Texts{"kept.mp3"});
    EXPECT_FALSE(writePlaylist(inst, file("no such folder/out.m3u").c_str()));
    EXPECT_FALSE(exportPlaylist(inst, dir.string().c_str()));  // a folder is no file
    EXPECT_FALSE(writePlaylist(inst, ""));
    EXPECT_FALSE(readPlaylist(inst, nullptr));
}
