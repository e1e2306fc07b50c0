/*
 * Checks the playlist reader and writer at two levels. The M3u fixture writes exact bytes into a
 * temporary folder, reads them through a plugin instance and compares its two queues, where queue
 * 0 takes category 0 and queue 1 category 1. The M3uLines tests mostly feed bytes from memory
 * through a PlaylistInput, whose callbacks stand in for the disk and record which paths were tried
 * or which entries came out. Expected entries are spelt in Windows-1252 bytes, so an accented e is
 * \xE9 there even where the playlist holds \xC3\xA9.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "playlist/m3u.h"
#include "playlist/m3u_text.h"
#include "support/fake_host.h"
#include "support/windows1252_names.h"

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Named in ANSI bytes: fs::path would read a name beyond ASCII otherwise.
static void writeBytes(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends as given; text mode under Windows would write each LF as CR LF
    // and spoil the cases about line ends.
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Takes ASCII names built with fs::path. A std::string argument matches the other overload
// exactly, so its bytes never pass through fs::path.
static void writeBytes(const fs::path& p, const std::string& bytes) { writeBytes(p.string(), bytes); }

static std::string readBytes(const fs::path& p) {
    std::string out;
    FILE* f = std::fopen(p.string().c_str(), "rb");
    // A marker rather than an empty string, so that a test expecting "" also proves that the file
    // was made.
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
        // The test's name in the folder keeps two tests of this fixture apart when they run at the
        // same time. Removing the folder first clears what an interrupted run left, which could
        // otherwise make an entry count as found.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("sembro_m3u_") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        destroyTestInstance(inst);
        fs::remove_all(dir);
    }
    // Joins plain bytes, so names beyond ASCII stay as given. The separator is the platform's own
    // because tests compare the result, as text, with the full paths the reader stores.
    std::string file(const std::string& name) {
        return dir.string() + static_cast<char>(fs::path::preferred_separator) + name;
    }
    // The name list.m3u promises no encoding, so unmarked bytes are judged by their content.
    // Reading appends to the queues; a test that calls this in a loop has to clear them between
    // rounds.
    void readText(const std::string& bytes) {
        writeBytes(dir / "list.m3u", bytes);
        ASSERT_TRUE(readPlaylist(inst, file("list.m3u").c_str()));
    }
};

// Each case checks both queues, so an entry that lands in the wrong one fails twice. The category
// 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits; its entry c must be skipped, not put
// in the ID queue. An entry after any category but 0 or 1 is dropped until the next tag with a
// known one.
TEST_F(M3u, LineKindsAndCategories) {
    // Longer than the 4095 bytes kept of a line. The cut must also swallow the rest up to the line
    // end, or the tail would show up as an entry of its own. In the case with 4095 leading spaces
    // the tag starts just past the kept part, so the line counts as blank and q stays in the
    // normal queue.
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
        {"a byte-order mark is skipped", "\xEF\xBB\xBF#EXTM3U\nx\n", {"x"}, {}},
        // UTF-8 throughout, but the code page lacks U+FEFF: kept as written.
        {"a mark only at the very start", "x\n\xEF\xBB\xBFy\n", {"x", "\xEF\xBB\xBFy"}, {}},
        {"every line end accepted", "a\r\nb\nc\r\r\nd", {"a", "b", "c", "d"}, {}},
        {"a lone CR ends a line", "#EXTM3U\ra\r#SEMBROLINAT_CAT=1\rb\r", {"a"}, {"b"}},
        {"the rest of a long line is dropped", longLine + "\r\nnext\n", {longLine.substr(0, 4095), "next"}, {}},
        {"a long #EXTINF adds nothing", "#EXTINF:1," + longLine + "\nsong\n", {"song"}, {}},
        {"a tag past the kept part is not read", std::string(4095, ' ') + "#SEMBROLINAT_CAT=1\nq\n", {"q"}, {}},
        {"Ctrl-Z ends a text file", "a\n\x1A\nb\n", {"a"}, {}},
        {"Ctrl-Z inside a line ends it all", "a\x1A\nb\n", {"a"}, {}},
        {"an empty file", "", {}, {}},
    };
    for (const Case& c : cases) {
        // The queues outlive a case but the category does not: a case that ends under tag 1 is
        // followed by one whose untagged entries are expected in the normal queue.
        clear(&inst->queues[0], true);
        clear(&inst->queues[1], true);
        readText(c.bytes);
        EXPECT_EQ(queueTexts(inst, 0), c.normal) << c.name;
        EXPECT_EQ(queueTexts(inst, 1), c.id) << c.name;
    }
}

// Lines as other programs write them, in the encodings a mark or the name
// announces. Conversion is to the ANSI code page (Windows-1252 here).
TEST_F(M3u, UnicodePlaylistsAreConvertedToTheAnsiCodePage) {
    auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : text) {
            char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return bytes;
    };
    // The file name is part of a case, since .m3u8 announces UTF-8 without a mark while .m3u
    // leaves it to the text. Some literals are split in two because a hex escape takes in every
    // hex digit after it: "\xBF" followed directly by C would be read as one longer escape. In the
    // ANSI cases a lone \xE9 anywhere, even in a comment line, keeps \xC3\xA9 as two characters.
    struct Case {
        const char* name;
        const char* fileName;
        std::string bytes;
        Texts normal, id;
    } cases[] = {
        {"marked export keeps its first tag", "list.m3u", "\xEF\xBB\xBF#SEMBROLINAT_CAT=1\r\nC:\\id.wav\r\n", {}, {"C:\\id.wav"}},
        {"marked UTF-8", "list.m3u", "\xEF\xBB\xBF" "C:\\Caf\xC3\xA9 \xE2\x82\xAC.mp3\n", {"C:\\Caf\xE9 \x80.mp3"}, {}},
        {".m3u8 without a mark", "list.m3u8", "#EXTM3U\nC:\\M\xC3\xBCller.mp3\n", {"C:\\M\xFCller.mp3"}, {}},
        {".M3U8 in capitals", "LIST.M3U8", "C:\\\xC3\xA9.mp3\n", {"C:\\\xE9.mp3"}, {}},
        {"unmarked .m3u, valid UTF-8", "list.m3u", "C:\\\xC3\xA9.mp3\n", {"C:\\\xE9.mp3"}, {}},
        {"unmarked ANSI passes bytes through", "list.m3u", "#EXTINF:1,Caf\xE9\nC:\\\xC3\xA9.mp3\n", {"C:\\\xC3\xA9.mp3"}, {}},
        {"one line valid UTF-8 by chance decides nothing", "list.m3u", "a\nC:\\\xC3\xA9\nC:\\\xE9\n",
         {"a", "C:\\\xC3\xA9", "C:\\\xE9"}, {}},
        {"not held: one ? each", "list.m3u8", "C:\\\xE6\x97\xA5\xE6\x9C\xAC.mp3\n", {"C:\\??.mp3"}, {}},
        {"undecodable byte", "list.m3u8", "C:\\a\xFF" "b.mp3\n", {"C:\\a?b.mp3"}, {}},
        {"UTF-16 little-endian", "list.m3u", utf16(u"#EXTM3U\r\n#SEMBROLINAT_CAT=1\r\nC:\\\u00e9.wav\r\nC:\\b.wav\r\n", false), {},
         {"C:\\\xE9.wav", "C:\\b.wav"}},
        {"UTF-16 big-endian, CR only", "list.m3u", utf16(u"a\rb\r", true), {"a", "b"}, {}},
        {"UTF-16 odd last byte", "list.m3u", utf16(u"a\n", false) + "b", {"a"}, {}},
    };
    for (const Case& c : cases) {
        clear(&inst->queues[0], true);
        clear(&inst->queues[1], true);
        writeBytes(dir / c.fileName, c.bytes);
        ASSERT_TRUE(readPlaylist(inst, file(c.fileName).c_str())) << c.name;
        EXPECT_EQ(queueTexts(inst, 0), c.normal) << c.name;
        EXPECT_EQ(queueTexts(inst, 1), c.id) << c.name;
        // Where file names ignore case, list.m3u8 and LIST.M3U8 are one file. Removing it lets the
        // next case create the name with its own spelling.
        fs::remove(dir / c.fileName);
    }
}

// File URIs name the path they decode to; their escapes are UTF-8, brought
// into the ANSI code page as UTF-8 entries are. None of these exist, so each
// is stored as decoded.
TEST_F(M3u, FileUrisAreDecodedToPaths) {
    // Escapes are decoded once: %25 gives a percent sign that starts no new escape, and the
    // cut-off %2 stays as text. %0A and %00 also stay, since a path cannot carry a line end or a
    // NUL through a playlist. A host other than localhost becomes a //server path. The raw \xE9 in
    // the last row means the list as a whole is not UTF-8, yet %C3%A9 further up still turns into
    // \xE9, so escapes are judged apart from the text around them.
    struct Case {
        const char* uri;
        const char* path;
    } cases[] = {
        {"file:///C:/Music/A%20B.mp3", "C:/Music/A B.mp3"},
        {"FILE:///c|/x.mp3", "c:/x.mp3"},
        {"file://localhost/C:/x.mp3", "C:/x.mp3"},
        {"file://C:/x.mp3", "C:/x.mp3"},
        {"file://server/share/x.mp3", "//server/share/x.mp3"},
        {"file:////server/share/x.mp3", "//server/share/x.mp3"},
        {"file://///server/share/x.mp3", "//server/share/x.mp3"},
        {"file:///home/x/Caf%C3%A9%20%e2%82%ac.flac", "/home/x/Caf\xE9 \x80.flac"},
        {"file:///home/x/%E6%97%A5.flac", "/home/x/?.flac"},
        {"file:/home/x/a.ogg", "/home/x/a.ogg"},
        {"  file:///x%25y%2", "/x%y%2"},
        {"file:///a%zz%0Ab%00", "/a%zz%0Ab%00"},
        {"file:C:/x.mp3", "file:C:/x.mp3"},
        {"http://radio/x.mp3", "http://radio/x.mp3"},
        {"file:///C:/\xE9%20x", "C:/\xE9 x"},  // raw ANSI beside an escape
    };
    std::string text;
    Texts expected;
    for (const Case& c : cases) {
        text += std::string(c.uri) + "\r\n";
        expected.push_back(c.path);
    }
    readText(text + "file://localhost\r\nfile://\r\n");  // nothing left: blank
    Texts stored = queueTexts(inst, 0);
    // Asserted, not just expected, because the loop below indexes stored by the expected size. It
    // also shows that the two URIs without a path added no entry.
    ASSERT_EQ(stored.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(stored[i], expected[i]) << cases[i].uri;
}

// A full path is stored as written, so a decoded URI keeps its slashes.
TEST_F(M3u, AFileUriThatExistsIsStoredAsTheDecodedPath) {
    writeBytes(dir / "A B.mp3", "");
    std::string path = dir.string();  // "/tmp/x", or C:\x under Windows: "file:///C:/x"
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string uri = "file://" + std::string(path[0] == '/' ? "" : "/") + path + "/A%20B.mp3";
    readText("#EXTM3U\n" + uri + "\n");
    EXPECT_EQ(queueTexts(inst, 0), Texts{path + "/A B.mp3"});
}

// Playlists as common players write them: header and track lines, their
// line ends, with and without a mark, paths and URIs. The entries do not
// exist here, so each is stored as the reader decoded it.
TEST_F(M3u, PlaylistsAsPlayersWriteThem) {
    // In old.m3u the byte \xF6 is followed by a plain letter, which UTF-8 does not allow, so its
    // bytes pass unchanged. linux.m3u and mac.m3u are valid UTF-8 throughout, comment lines
    // included, so \xC3\xB3 and \xC3\xA9 become \xF3 and \xE9 without a mark.
    struct Case {
        const char* writer;
        const char* fileName;
        std::string bytes;
        Texts normal;
    } cases[] = {
        {"Windows player, ANSI, CR LF", "old.m3u",
         "#EXTM3U\r\n#EXTINF:215,Bj\xF6rk - J\xF3ga\r\nD:\\Music\\Bj\xF6rk\\J\xF3ga.mp3\r\n"
         "#EXTINF:-1,Stream\r\n..\\Caf\xE9.wma\r\n",
         {"D:\\Music\\Bj\xF6rk\\J\xF3ga.mp3", "..\\Caf\xE9.wma"}},
        {"Windows player, UTF-8 with a mark", "new.m3u8",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:215,Bj\xC3\xB6rk - J\xC3\xB3ga\r\nD:\\Music\\Bj\xC3\xB6rk\\J\xC3\xB3ga.mp3\r\n",
         {"D:\\Music\\Bj\xF6rk\\J\xF3ga.mp3"}},
        {"Linux player, UTF-8 without a mark, LF", "linux.m3u",
         "#EXTM3U\n#EXTINF:180,Sigur R\xC3\xB3s - Hopp\xC3\xADpolla\n/home/dj/Music/Sigur R\xC3\xB3s/Hopp\xC3\xADpolla.flac\n",
         {"/home/dj/Music/Sigur R\xF3s/Hopp\xEDpolla.flac"}},
        {"Linux player, file URIs", "uris.m3u",
         "#EXTM3U\n#EXTINF:180,Sigur R\xC3\xB3s - Hopp\xC3\xADpolla\n"
         "file:///home/dj/Music/Sigur%20R%C3%B3s/Hopp%C3%ADpolla.flac\n#EXTVLCOPT:start-time=5\n"
         "file:///home/dj/Music/a%26b.ogg\n",
         {"/home/dj/Music/Sigur R\xF3s/Hopp\xEDpolla.flac", "/home/dj/Music/a&b.ogg"}},
        {"Windows player, file URIs", "win-uris.m3u8",
         "#EXTM3U\r\nfile:///C:/Users/dj/Music/Caf%C3%A9%20del%20Mar.mp3\r\nfile:///C:/Users/dj/Music/x.mp3\r\n",
         {"C:/Users/dj/Music/Caf\xE9 del Mar.mp3", "C:/Users/dj/Music/x.mp3"}},
        {"Mac player, CR only", "mac.m3u",
         "#EXTM3U\r#EXTINF:200,Caf\xC3\xA9\r/Users/dj/Music/Caf\xC3\xA9.m4a\r", {"/Users/dj/Music/Caf\xE9.m4a"}},
    };
    for (const Case& c : cases) {
        // The ID queue needs no clearing: no case has a category tag, and the last check of each
        // round shows that the queue is still empty.
        clear(&inst->queues[0], true);
        writeBytes(dir / c.fileName, c.bytes);
        ASSERT_TRUE(readPlaylist(inst, file(c.fileName).c_str())) << c.writer;
        EXPECT_EQ(queueTexts(inst, 0), c.normal) << c.writer;
        EXPECT_EQ(queueTexts(inst, 1), Texts{}) << c.writer;
    }
}

// Unmarked text beside the files it names: Windows-1252 that is valid UTF-8
// by chance, names spelt like UTF-8 read as ANSI, and UTF-8 from another
// player. A line's ANSI bytes win where they name a file.
TEST_F(M3u, UnmarkedTextIsAnsiUnlessAllOfItIsUtf8AndTheAnsiNameWins) {
    // \xC9\x92 is both two Windows-1252 characters and one valid UTF-8 sequence. In the first case
    // the lone \xE9 settles the whole text as ANSI. In the second everything is valid UTF-8, so
    // each line is decided by the disk: the first names a file in its ANSI bytes and keeps them,
    // the second does not and is converted to the \xE9 name that exists. In the last case the
    // UTF-8 reading has no Windows-1252 character, so the bytes are kept and not turned into a
    // question mark.
    struct Case {
        const char* name;
        std::vector<std::string> files;
        Texts lines;
        Texts stored;  // beside the playlist when a file of that name is made
    } cases[] = {
        {"an accented capital before punctuation, then ANSI", {"JOS\xC9\x92S SONG.wav", "Caf\xE9.wav"},
         {"JOS\xC9\x92S SONG.wav", "Caf\xE9.wav"}, {"JOS\xC9\x92S SONG.wav", "Caf\xE9.wav"}},
        {"valid UTF-8 by chance throughout, beside UTF-8", {"JOS\xC9\x92S.wav", "Caf\xE9.wav"},
         {"JOS\xC9\x92S.wav", "Caf\xC3\xA9.wav"}, {"JOS\xC9\x92S.wav", "Caf\xE9.wav"}},
        {"a name spelt like UTF-8 that exists", {"Caf\xC3\xA9.wav", "Caf\xE9.wav"}, {"Caf\xC3\xA9.wav"},
         {"Caf\xC3\xA9.wav"}},
        {"UTF-8 from another player", {"M\xFCller.wav"}, {"M\xC3\xBCller.wav"}, {"M\xFCller.wav"}},
        {"UTF-8 of a missing file", {}, {"Caf\xC3\xA9.wav"}, {"Caf\xE9.wav"}},
        {"missing, its UTF-8 reading not in the code page", {}, {"JOS\xC9\x92S.wav"}, {"JOS\xC9\x92S.wav"}},
    };
    for (const Case& c : cases) {
        // A file left by an earlier case would change the outcome: with Caf\xE9.wav still there,
        // the missing file two cases later would be found and stored with its folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string& name : c.files) writeBytes(file(name), "");
        std::string text;
        for (const std::string& line : c.lines) text += line + "\r\n";
        clear(&inst->queues[0], true);
        readText(text);
        Texts expected;
        for (const std::string& entry : c.stored) {
            // Only entries whose file was made are expected as full paths; the others are stored
            // as bare text.
            bool made = std::find(c.files.begin(), c.files.end(), entry) != c.files.end();
            expected.push_back(made ? file(entry) : entry);
        }
        EXPECT_EQ(queueTexts(inst, 0), expected) << c.name;
    }
}

// Whatever names the queues hold, an exported playlist reads back as the
// same items in the same queues.
TEST_F(M3u, AnExportedPlaylistReadsBackAsTheSameItems) {
    // The fixed seed gives the same names on every run, so a failing round number can be
    // reproduced.
    std::mt19937 random(23);
    for (int round = 0; round < 200; ++round) {
        clear(&inst->queues[0], true);
        clear(&inst->queues[1], true);
        int names = 1 + round % 6;
        for (int i = 0; i < names; ++i) {
            // Even rounds use only ASCII and pieces that are valid UTF-8, so the exported text as
            // a whole can pass for UTF-8 and must still come back as ANSI. Odd rounds may mix in
            // lone accented bytes.
            std::string path = file(windows1252Name(&random, round % 2 == 0));
            // The file has to exist, because for text that is valid UTF-8 the ANSI reading wins
            // only where it names a file.
            writeBytes(path, "");
            addItem(inst, static_cast<int>(random() % 2), path);
        }
        // Copied before the second instance is made, to compare with what that one reads into its
        // own queues.
        Texts normal = queueTexts(inst, 0), id = queueTexts(inst, 1);
        ASSERT_TRUE(exportPlaylist(inst, file("export.m3u").c_str()));
        PluginInstance* other = createTestInstance();
        ASSERT_TRUE(readPlaylist(other, file("export.m3u").c_str()));
        EXPECT_EQ(queueTexts(other, 0), normal) << "round " << round;
        EXPECT_EQ(queueTexts(other, 1), id) << "round " << round;
        destroyTestInstance(other);
    }
}

// What the callbacks below received, in order. Each string starts with the category digit, so
// "1D.wav" is D.wav for the ID queue.
struct Taken {
    std::vector<std::pair<std::string, bool>> entries;  // path, found
    Texts unnamed;
};

// Copies the path into a string, so the record does not depend on how long the reader keeps its
// buffer.
static void takeInto(void* ctx, int32_t category, const char* path, bool found) {
    static_cast<Taken*>(ctx)->entries.push_back({std::to_string(category) + path, found});
}
static void nameInto(void* ctx, int32_t category, const char* utf8) {
    static_cast<Taken*>(ctx)->unnamed.push_back(std::to_string(category) + utf8);
}
// Serves as the test for existence without a disk: names in C count as found, D.wav as missing.
static bool startsWithC(void*, const char* path) { return path[0] == 'C'; }

// A caller that leaves out what the code page cannot hold gets each such
// entry in UTF-8 instead, in the queue it was for, and nothing else for it.
TEST(M3uLines, EntriesTheCodePageCannotHoldCanBeTakenApart) {
    // The mark makes the text UTF-8. The first entry fits the code page and is taken as C\xE9.wav.
    // The second, the decoded URI and the entry with the stray \xFF do not fit and go to the other
    // callback, where \xFF arrives as the replacement character EF BF BD. The tag on the second
    // line applies to both callbacks.
    const char bytes[] = "\xEF\xBB\xBF" "C\xC3\xA9.wav\r\n#SEMBROLINAT_CAT=1\r\nC\xE6\x97\xA5.wav\r\nD.wav\r\n"
                         "file:///C:/%E2%99%AB.wav\r\nC\xFF.wav\r\n";
    // The size leaves out the literal's closing NUL, which would otherwise be read as part of the
    // text.
    MemoryLines lines = {bytes, sizeof bytes - 1};
    Taken taken;
    // The first pair, a line source and its context, stays null because the last pair supplies the
    // text as bytes.
    PlaylistInput input = {nullptr, nullptr, startsWithC, nullptr, readMemoryBytes, &lines};
    input.take = takeInto;
    input.takeCtx = &taken;
    input.unnamed = nameInto;
    input.unnamedCtx = &taken;
    readPlaylistEntries(&input, "");
    EXPECT_EQ(taken.entries, (std::vector<std::pair<std::string, bool>>{{"0C\xE9.wav", true}, {"1D.wav", false}}));
    EXPECT_EQ(taken.unnamed, (Texts{"1C\xE6\x97\xA5.wav", "1C:/\xE2\x99\xAB.wav", "1C\xEF\xBF\xBD.wav"}));
}

// With no file ever found, the encoding of a line rests on the text alone and each entry is
// reported as not found.
static bool nothingExists(void*, const char*) { return false; }

using TakenEntries = std::vector<std::pair<std::string, bool>>;

// Runs one read over bytes in memory. The lines point into the caller's string, which must live
// until the read ends. Without the rewind function the reader has no way to look through the text
// and then start over.
static TakenEntries entriesOf(const std::string& bytes, bool rewindable) {
    MemoryLines lines = {bytes.data(), bytes.size()};
    Taken taken;
    PlaylistInput input = {nullptr, nullptr, nothingExists, nullptr, readMemoryBytes, &lines};
    input.rewindBytes = rewindable ? rewindMemoryBytes : nullptr;
    input.take = takeInto;
    input.takeCtx = &taken;
    readPlaylistEntries(&input, "");
    return taken.entries;
}

// The whole text decides, however far into it, in however many pieces it
// is read, and up to a Ctrl-Z; an input that cannot start again stays ANSI.
TEST(M3uLines, AllOfTheTextDecidesItsEncoding) {
    // Lines of 101 bytes add up to 70094, more than one piece of 65536. They are comments and so
    // add no entries of their own.
    std::string padding;
    while (padding.size() < 70000) padding += "#" + std::string(99, 'x') + "\n";  // past the first piece read
    // One '#', 65533 letters and a line feed make 65535 bytes. The \xC3 that follows is byte
    // 65536, the last of the first piece, and its second byte opens the next piece.
    std::string cutAtPiece = "#" + std::string(65533, 'x') + "\n";                 // the next byte ends the first piece
    // The expected bytes tell which way the text was judged: \xE9 means it was converted from
    // UTF-8, \xC3\xA9 that it was kept as ANSI. A lead byte with nothing after it counts against
    // UTF-8, so the file ending in \xC3 stays ANSI from its first line on.
    struct Case {
        const char* name;
        std::string bytes;
        bool rewindable;
        TakenEntries taken;
    } cases[] = {
        {"UTF-8 after a long ASCII start", padding + "C\xC3\xA9\n", true, {{"0C\xE9", false}}},
        {"ANSI far after a UTF-8 line", padding + "C\xC3\xA9\n" + padding + "D\xE9\n", true,
         {{"0C\xC3\xA9", false}, {"0D\xE9", false}}},
        {"a sequence across two pieces", cutAtPiece + "\xC3\xA9.wav\n", true, {{"0\xE9.wav", false}}},
        {"a broken sequence across two pieces", cutAtPiece + "\xC3\xE9.wav\n", true, {{"0\xC3\xE9.wav", false}}},
        {"a sequence left open at the end", "C\xC3\xA9\nD\xC3", true, {{"0C\xC3\xA9", false}, {"0D\xC3", false}}},
        {"nothing after a Ctrl-Z counts", "C\xC3\xA9\n\x1A\xE9\n", true, {{"0C\xE9", false}}},
        {"ASCII only", padding + "a\n", true, {{"0a", false}}},
        {"cannot start again", "C\xC3\xA9\n", false, {{"0C\xC3\xA9", false}}},
        {"cannot start again, long", padding + "C\xC3\xA9\n", false, {{"0C\xC3\xA9", false}}},
    };
    for (const Case& c : cases) EXPECT_EQ(entriesOf(c.bytes, c.rewindable), c.taken) << c.name;
}

// The check in pieces agrees with the check of the whole, wherever the
// pieces are cut.
TEST(M3uLines, Utf8InPiecesAgreesWithTheWhole) {
    // Mostly bytes at the edges of what UTF-8 allows, which evenly drawn bytes would seldom
    // combine. For example, E0 must be followed by A0 or more, ED by 9F or less, F0 by 90 or more
    // and F4 by 8F or less.
    static const unsigned char kBytes[] = {'a', 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                           0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x8F, 0x90};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 8, so the empty text is covered too.
        std::string text(random() % 9, '\0');
        for (char& c : text) c = static_cast<char>(kBytes[random() % sizeof kBytes]);
        bool whole = isUtf8(text.data(), static_cast<int32_t>(text.size()));
        // Cuts at 0 and at the full length give one empty piece, which must leave the scan as it
        // was.
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            Utf8Scan scan;
            scanUtf8(&scan, text.data(), cut);
            scanUtf8(&scan, text.data() + cut, text.size() - cut);
            // Asked only after both pieces: a sequence split by the cut is still open after the
            // first, and only the end of the text can tell whether it was completed.
            ASSERT_EQ(scannedUtf8(&scan), whole) << testing::PrintToString(text) << " cut at " << cut;
        }
    }
}

// A playlist named for the ID queue starts there; its tags still move it.
TEST(M3uLines, TheFirstCategoryHoldsUntilATag) {
    const char bytes[] = "a\n#SEMBROLINAT_CAT=0\nb\n#SEMBROLINAT_CAT=1\nc\n";
    MemoryLines lines = {bytes, sizeof bytes - 1};
    Taken taken;
    PlaylistInput input = {nullptr, nullptr, startsWithC, nullptr, readMemoryBytes, &lines};
    input.take = takeInto;
    input.takeCtx = &taken;
    // Covers a, which stands before any tag. The tags then send b to category 0 and c back to 1.
    input.firstCategory = 1;
    readPlaylistEntries(&input, "");
    EXPECT_EQ(taken.entries, (std::vector<std::pair<std::string, bool>>{{"1a", false}, {"0b", false}, {"1c", false}}));
}

// A best-fit conversion would turn the full-width A into "A" and so into
// the path of the file beside the playlist.
TEST_F(M3u, AnEntryTheCodePageCannotHoldNeverNamesAnotherFile) {
    writeBytes(dir / "A.mp3", "");
    readText("");
    writeBytes(dir / "list.m3u8", "\xEF\xBC\xA1.mp3\n");
    ASSERT_TRUE(readPlaylist(inst, file("list.m3u8").c_str()));
    // The bare text also shows that the question mark did not match A.mp3 as a wildcard; a match
    // would have been stored with its folder.
    EXPECT_EQ(queueTexts(inst, 0), Texts{"?.mp3"});
}

TEST_F(M3u, EntriesResolveAsWrittenElseBesideThePlaylist) {
    writeBytes(dir / "here.mp3", "");
    std::string absolute = file("here.mp3");
    // The first entry exists only beside the playlist and gains its folder, the second exists
    // nowhere and stays bare, and the third is already a full path.
    readText("here.mp3\nmissing.mp3\n" + absolute + "\n");
    EXPECT_EQ(queueTexts(inst, 0), (Texts{file("here.mp3"), "missing.mp3", absolute}));
}

// Wherever an entry is found, its full path is stored, so it still opens
// when the current directory moves.
TEST_F(M3u, FoundEntriesAreStoredAsFullPaths) {
    fs::create_directories(dir / "cwd");
    fs::create_directories(dir / "lists");
    writeBytes(dir / "cwd" / "here.mp3", "");
    writeBytes(dir / "cwd" / "both.mp3", "");
    writeBytes(dir / "lists" / "beside.mp3", "");
    writeBytes(dir / "lists" / "both.mp3", "");
    // here.mp3 exists only in the current directory, beside.mp3 only beside the list and both.mp3
    // in either, which tells the order of the two attempts.
    writeBytes(dir / "lists" / "list.m3u", "here.mp3\nbeside.mp3\nboth.mp3\nnowhere.mp3\n");
    fs::path before = fs::current_path();
    fs::current_path(dir / "cwd");
    ASSERT_TRUE(readPlaylist(inst, (dir / "lists" / "list.m3u").string().c_str()));
    // Put back before the checks, so the stored paths are tried from another directory, and before
    // TearDown, since Windows does not remove a folder that is a current directory.
    fs::current_path(before);
    Texts stored = queueTexts(inst, 0);
    ASSERT_EQ(stored.size(), 4u);
    // Compares the files, not the text, as one file can have several spellings of its full path.
    EXPECT_TRUE(fs::equivalent(stored[0], dir / "cwd" / "here.mp3")) << stored[0];
    EXPECT_TRUE(fs::equivalent(stored[1], dir / "lists" / "beside.mp3")) << stored[1];
    EXPECT_TRUE(fs::equivalent(stored[2], dir / "cwd" / "both.mp3")) << "as written comes first";
    EXPECT_EQ(stored[3], "nowhere.mp3");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::path(stored[i]).is_absolute()) << stored[i];
}

// Notes each path the reader asks about and denies that it exists, so the reader goes on to its
// next candidate and ctx ends up with the full list in order.
static bool recordProbe(void* ctx, const char* path) {
    static_cast<Texts*>(ctx)->push_back(path);
    return false;
}

TEST(M3uLines, FolderlessPlaylistTriesEntriesOnlyAsWritten) {
    PluginInstance* inst = createTestInstance();
    char folder[16];
    // The folder keeps its last separator, so an entry can be appended to it directly; a bare file
    // name gives an empty folder.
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
    // Reading uses up the lines, so they are set again for the second pass. The input holds the
    // address of this same object and needs no change.
    lines = {bytes, sizeof bytes - 1};
    readPlaylistLines(inst, &input, "D:\\");
    EXPECT_EQ(probes, (Texts{"one", "D:\\one", "two", "D:\\two"}));
    // Nothing was found, so both passes stored the entries as written, the second after the first.
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"one", "two", "one", "two"}));
    destroyTestInstance(inst);
}

// A drive path or a server path cannot lie beside the playlist, so one test settles it. Only the
// relative entry is worth a second try in the folder.
TEST(M3uLines, EachEntryIsTestedAtMostOnceWhereOnceAnswers) {
    PluginInstance* inst = createTestInstance();
    const char bytes[] = "C:\\full.mp3\n\\\\server\\share\\unc.mp3\nrelative.mp3\n";
    MemoryLines lines = {bytes, sizeof bytes - 1};
    Texts probes;
    PlaylistInput input = {nullptr, nullptr, recordProbe, &probes, readMemoryBytes, &lines};
    readPlaylistLines(inst, &input, "D:\\lists\\");
    EXPECT_EQ(probes, (Texts{"C:\\full.mp3", "\\\\server\\share\\unc.mp3", "relative.mp3", "D:\\lists\\relative.mp3"}));
    destroyTestInstance(inst);
}

TEST(M3uLines, ALineStartingWithANulByteEndsTheReading) {
    PluginInstance* inst = createTestInstance();
    // The line "b\0c" is cut to b and reading goes on; the next line starts with the NUL, so
    // neither it nor e is read. The size on the next line comes from sizeof because strlen would
    // stop at the first NUL.
    const char bytes[] = "a\nb\0c\n\0d\ne\n";
    MemoryLines lines = {bytes, sizeof bytes - 1};
    Texts probes;
    PlaylistInput input = {nextMemoryLine, &lines, recordProbe, &probes};
    readPlaylistLines(inst, &input, "");
    EXPECT_EQ(queueTexts(inst, 0), (Texts{"a", "b"}));  // a NUL inside a line cuts it there
    destroyTestInstance(inst);
}

// Both writing functions are held to the same format. The normal queue comes first although its
// item is added last, and the spaces around the second ID entry survive.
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
    // The comparison serves as the queue number: every third item goes to the ID queue, which
    // makes 100 there and 200 in the normal queue.
    for (int i = 0; i < 300; ++i) addItem(inst, i % 3 == 0, "C:\\Music\\" + std::to_string(i) + " track.mp3");
    Texts normal = queueTexts(inst, 0), id = queueTexts(inst, 1);
    ASSERT_TRUE(writePlaylist(inst, file("all.m3u").c_str()));
    PluginInstance* other = createTestInstance();
    ASSERT_TRUE(readPlaylist(other, file("all.m3u").c_str()));
    EXPECT_EQ(queueTexts(other, 0), normal);
    EXPECT_EQ(queueTexts(other, 1), id);
    ASSERT_TRUE(readPlaylist(other, file("all.m3u").c_str()));
    // After the second read the normal queue holds 400 entries, and entry 100 of the ID queue is
    // its first item again.
    EXPECT_EQ(count(&other->queues[0]), 2 * static_cast<int32_t>(normal.size()));
    EXPECT_EQ(get(&other->queues[1], static_cast<int32_t>(id.size())), id[0]);
    destroyTestInstance(other);
}

// Covers a missing file, a missing folder, a folder given as the file, an empty name and null. The
// item added first shows that a failed read leaves the queue as it was.
TEST_F(M3u, FilesThatCannotBeOpenedReportFalse) {
    addItem(inst, 0, "kept.mp3");
    EXPECT_FALSE(readPlaylist(inst, file("absent.m3u").c_str()));
    EXPECT_EQ(queueTexts(inst, 0), Texts{"kept.mp3"});
    EXPECT_FALSE(writePlaylist(inst, file("no such folder/out.m3u").c_str()));
    EXPECT_FALSE(exportPlaylist(inst, dir.string().c_str()));  // a folder is no file
    EXPECT_FALSE(writePlaylist(inst, ""));
    EXPECT_FALSE(readPlaylist(inst, nullptr));
}

// A playlist name needs something before its extension, so ".m3u" alone is refused. A path is full
// only if no current directory or drive can change its meaning: "\\rooted" still depends on the
// current drive, and "C:drive-relative" on the current directory of drive C.
TEST(M3uLines, PlaylistNamesAndFullPaths) {
    struct NameCase {
        const char* path;
        bool playlist;
    } names[] = {{"a.m3u", true}, {"C:\\A.M3U8", true}, {".m3u", false}, {".m3u8", false},
                 {"x.m3u8x", false}, {"x.m3", false}, {"m3u", false}};
    for (const NameCase& c : names) EXPECT_EQ(isPlaylistName(c.path), c.playlist) << c.path;
    struct PathCase {
        const char* path;
        bool full;
    } paths[] = {{"C:\\x", true}, {"c:/x", true}, {"\\\\server\\share", true}, {"//server", true},
                 {"\\rooted", false}, {"C:drive-relative", false}, {"song.wav", false}, {"", false}};
    for (const PathCase& c : paths) EXPECT_EQ(isFullPath(c.path), c.full) << c.path;
}
