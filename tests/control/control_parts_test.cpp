// The operator's page's own checks: the address it listens on, the token,
// paths under the media folder, the JSON it writes and the rows it shows.
#include <gtest/gtest.h>

#include <cstring>

#include "host/control/control_address.h"
#include "host/control/control_json.h"
#include "host/control/control_token.h"
#include "host/control/control_view.h"
#include "host/control/media_path.h"

namespace {

TEST(ControlAddress, ReadsLoopbackAndOtherAddresses) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        bool loopback;
    } cases[] = {
        {"127.0.0.1:8090", true, "127.0.0.1", 8090, true},
        {"localhost:1", true, "127.0.0.1", 1, true},
        {"127.1.2.3:65535", true, "127.1.2.3", 65535, true},
        {"192.168.1.5:8090", true, "192.168.1.5", 8090, false},
        {"0.0.0.0:8090", true, "0.0.0.0", 8090, false},
        {"127.0.0.1", false, "", 0, false},
        {"127.0.0.1:0", false, "", 0, false},
        {"127.0.0.1:65536", false, "", 0, false},
        {"127.0.0.1:80a", false, "", 0, false},
        {":8090", false, "", 0, false},
        {"example.org:8090", false, "", 0, false},
        {"256.0.0.1:8090", false, "", 0, false},
        {"127.0.0.01:8090", false, "", 0, false},
        {"127.0.0:8090", false, "", 0, false},
        {"[::1]:8090", false, "", 0, false},
    };
    for (const Case& c : cases) {
        ControlAddress a;
        std::string whyNot;
        EXPECT_EQ(parseControlAddress(c.text, &a, &whyNot), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(whyNot.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
        EXPECT_EQ(a.loopback, c.loopback) << c.text;
    }
}

TEST(ControlAddress, LoopbackAnswersOnlyItsOwnNames) {
    ControlAddress a;
    std::string whyNot;
    // ASSERT rather than EXPECT, because every check below reads the address filled in here.
    ASSERT_TRUE(parseControlAddress("127.0.0.1:8090", &a, &whyNot));
    EXPECT_TRUE(hostHeaderAllowed(a, "127.0.0.1:8090"));
    EXPECT_TRUE(hostHeaderAllowed(a, "localhost:8090"));
    EXPECT_FALSE(hostHeaderAllowed(a, "evil.example:8090"));  // a rebound name
    // The port counts as much as the name: another port, or none at all, is refused even with the
    // right host.
    EXPECT_FALSE(hostHeaderAllowed(a, "127.0.0.1:8091"));
    EXPECT_FALSE(hostHeaderAllowed(a, "127.0.0.1"));
    EXPECT_FALSE(hostHeaderAllowed(a, ""));
}

// The token ends before "\n" or "\r\n", and later lines are ignored. Sixteen characters are
// enough.
TEST(ControlToken, FirstLineOfTheFileWithItsRules) {
    std::string token, whyNot;
    EXPECT_TRUE(tokenFromFileText("0123456789abcdef\n", &token, &whyNot));
    EXPECT_EQ(token, "0123456789abcdef");
    EXPECT_TRUE(tokenFromFileText("0123456789abcdefXYZ\r\nsecond line", &token, &whyNot));
    EXPECT_EQ(token, "0123456789abcdefXYZ");
    // In order: an empty file, too few characters, a space inside, an empty first line (it is not
    // skipped in favour of the second), and a tab as the sixteenth character.
    for (const char* bad : {"", "short\n", "0123456789 abcdef\n", "\n0123456789abcdef", "0123456789abcde\t"})
        EXPECT_FALSE(tokenFromFileText(bad, &token, &whyNot)) << bad;
    EXPECT_TRUE(sameToken("0123456789abcdef", "0123456789abcdef"));
    EXPECT_FALSE(sameToken("0123456789abcdeF", "0123456789abcdef"));
    EXPECT_FALSE(sameToken("0123456789abcde", "0123456789abcdef"));
    EXPECT_FALSE(sameToken("0123456789abcdef0", "0123456789abcdef"));
    EXPECT_FALSE(sameToken("", "0123456789abcdef"));
    // Equal as text, yet two empty strings must not count as the same token.
    EXPECT_FALSE(sameToken("", ""));
}

// Both slashes separate, and empty or "." parts drop out, so "a//./b/" gives a and b. ".." is
// refused as a whole part, while names that merely contain two dots, such as "..a", stay. A colon
// is refused both after a drive letter and after a file name.
TEST(MediaPath, SplitsRelativePathsAndRefusesTheWayOut) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> parts;
    } cases[] = {
        {"", true, {}},
        {"jingles", true, {"jingles"}},
        {"a/b\\c.wav", true, {"a", "b", "c.wav"}},
        {"a//./b/", true, {"a", "b"}},
        {"..a/b..", true, {"..a", "b.."}},
        {"/etc/passwd", false, {}},
        {"\\windows", false, {}},
        {"..", false, {}},
        {"a/../../b", false, {}},
        {"a\\..\\b", false, {}},
        {"C:/x", false, {}},
        {"c.wav:stream", false, {}},
        {"a\nb", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        std::string whyNot;
        EXPECT_EQ(splitMediaPath(c.text, &parts, &whyNot), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(parts, c.parts) << c.text;
        else EXPECT_FALSE(whyNot.empty()) << c.text;
    }
}

TEST(ControlJson, EscapesAndKeepsInvalidBytesOutOfTheAnswer) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("tab\there\x01", 9), "\"tab\\u0009here\\u0001\""},
        {"Caf\xc3\xa9 \xe6\x9d\xb1", "\"Caf\xc3\xa9 \xe6\x9d\xb1\""},
        {"Caf\xe9", "\"Caf\xef\xbf\xbd\""},             // a code-page byte that slipped through
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // a surrogate
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},    // overlong
        {"\xe6\x9d", "\"\xef\xbf\xbd\xef\xbf\xbd\""},    // cut short
    };
    for (const Case& c : cases) {
        std::string out;
        appendJsonString(&out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
    // Both calls append to the same string, hence "0.1null". The second value is infinity, which
    // JSON cannot express as a number.
    std::string n;
    appendJsonNumber(&n, 0.1);
    appendJsonNumber(&n, 1.0 / 0.0);
    EXPECT_EQ(n, "0.1null");
}

// Passed to viewRowsJson and viewStateJson as their function argument; returning the text
// unchanged lets the expected strings spell out the paths as given.
std::string same(const std::string& text) { return text; }

// A view of the given queues as a chunk would hold them.
ControlView viewOf(const std::vector<std::string>& normal, const std::vector<std::string>& ids) {
    ControlView view;
    for (const auto* queue : {&normal, &ids})
        for (const std::string& path : *queue) {
            // The offset is the chunk's size before the path is added, so this must come before
            // the insert. "a.wav" and then "id.wav" give {0, 5} and {5, 6}; no terminator lies
            // between them, so the length alone ends a path.
            view.items.push_back({uint32_t(view.chunk.size()), uint32_t(path.size())});
            view.chunk.insert(view.chunk.end(), path.begin(), path.end());
        }
    // Both queues share one item list, normal items first, so this count marks where the IDs
    // begin.
    view.normalCount = int32_t(normal.size());
    // The state test's "IDint" 10 and "random" 50 come from these defaults, since nothing else
    // sets them.
    for (int i = 0; i < kParamCount; ++i) view.params[i] = float(normalizeParam(i, paramSpecs[i].defaultValue));
    return view;
}

TEST(ControlView, RowsFollowTheEditorsFilterAndItsPlayingRow) {
    ControlView view = viewOf({"D:\\Music\\Band - Tune.mp3", "D:\\Rock\\Other.mp3", "D:\\Music\\Slow.wav"},
                              {"D:\\IDs\\Station ID.wav"});
    view.filter = "music";
    filterViewRows(&view);
    EXPECT_TRUE(view.filtered);
    // Rows hold item indexes: items 0 and 2 match through their folder, in another letter case.
    // Item 2 therefore stands in row 1, while the hidden item 1 and the row past the end both give
    // -1.
    EXPECT_EQ(view.rows, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(viewRowOfItem(view, 2), 1);
    EXPECT_EQ(viewRowOfItem(view, 1), -1);
    EXPECT_EQ(viewItemOfRow(view, 1), 2);
    EXPECT_EQ(viewItemOfRow(view, 2), -1);

    view.filter = "/* only a comment";  // no words: every item shows
    filterViewRows(&view);
    EXPECT_FALSE(view.filtered);
    EXPECT_EQ(viewRowCount(view), 4);

    view.playing = {true, "D:\\IDs\\Station ID.wav", 1, 3, 10};
    // Queue 1 starts after the three normal items, so its first entry is item 3.
    findPlayingItem(&view, 1);
    EXPECT_EQ(view.playingItem, 3);
    // The path still equals item 3's, so a match on the path alone is not enough, and the earlier
    // result must be overwritten.
    findPlayingItem(&view, -1);  // after a sort nothing stands at the playing place
    EXPECT_EQ(view.playingItem, -1);

    // Five rows are asked for from row 2, but only rows 2 and 3 exist, so no row 4 may appear.
    // "playing" is false because the last search found nothing.
    std::string rows = viewRowsJson(view, 2, 5, same);
    EXPECT_NE(rows.find("\"rows\":4,\"from\":2"), std::string::npos) << rows;
    EXPECT_NE(rows.find("{\"row\":3,\"item\":3,\"name\":\"Station ID.wav\",\"path\":\"D:\\\\IDs\\\\Station ID.wav\","
                        "\"type\":\"ID\",\"playing\":false}"),
              std::string::npos)
        << rows;
    EXPECT_EQ(rows.find("\"row\":4"), std::string::npos) << rows;
    // A start beyond the end is brought back to the row count, 4, with an empty list.
    EXPECT_NE(viewRowsJson(view, 99, 5, same).find("\"from\":4,\"items\":[]"), std::string::npos);
}

TEST(ControlView, StateTellsTheClockAndParameters) {
    ControlView view = viewOf({"a.wav"}, {"id.wav"});
    view.playing = {true, "Z:\\m\\a.wav", 0, 75.9, 200.2};
    findPlayingItem(&view, 0);  // its path differs from the entry's: not found at its place
    view.sinceIdSeconds = 30;
    std::string state = viewStateJson(view, same);
    // The parts are searched for separately, so their order in the answer is free, but the order
    // of members inside one part is fixed. The ID clock is 10 minutes, 600 seconds, less the 30
    // gone by: 570. The playing item is still described although its row is -1.
    for (const char* part : {"\"playing\":{\"name\":\"a.wav\",\"path\":\"Z:\\\\m\\\\a.wav\",\"queue\":\"normal\","
                             "\"elapsed\":75.9,\"length\":200.2}",
                             "\"next\":null", "\"idClock\":{\"intervalMinutes\":10,\"sinceLastSeconds\":30,"
                             "\"dueInSeconds\":570}",
                             "\"stream\":null", "\"Play\":true", "\"IDint\":10", "\"random\":50", "\"scupd\":true",
                             "\"rows\":2", "\"normalCount\":1,\"idCount\":1,\"playingRow\":-1"})
        EXPECT_NE(state.find(part), std::string::npos) << part << "\n" << state;
    view.sinceIdSeconds = -1;  // none heard yet: the plug-in plays an ID first
    EXPECT_NE(viewStateJson(view, same).find("\"sinceLastSeconds\":null,\"dueInSeconds\":0"), std::string::npos);
}

}  // namespace
