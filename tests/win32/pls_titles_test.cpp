// new-project's PLS playlists, read with the same rules as .m3u playlists,
// other playlist types refused by name; and the titles from tags in the
// play log of a render.
#include <windows.h>

#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "host/project/project.h"
#include "tests/win32/host_test_support.h"

namespace {

using Paths = std::vector<std::string>;

// The same entries as a PLS and as an M3U playlist give the same items,
// found or not, in the queue named on the command line.
TEST(Pls, EntriesComeInAsTheSameM3uEntriesDo) {
    // The M3U result is the reference: the PLS run must give the same paths in the same order, and
    // the checks on single entries keep two equally wrong lists from passing.
    std::string folder = freshFolder("pls-entries");
    std::string media = folder + "\\media";
    ASSERT_TRUE(CreateDirectoryA(media.c_str(), nullptr));
    std::string a = media + "\\a.wav", b = media + "\\b.wav", text = media + "\\notes.wav";
    ASSERT_TRUE(writeTaggedItem(a, 1, 100, 44100));
    ASSERT_TRUE(writeTaggedItem(b, 2, 100, 44100));
    ASSERT_TRUE(writeBytes(text, "not a WAV file"));  // unplayable: kept, with a warning
    // The null entry is replaced by the full path of a.wav in the loop, as that path is known only
    // at run time.
    const char* entries[] = {"media\\b.wav", "media/a.wav", nullptr, "media\\gone.wav", "media\\notes.wav",
                             "http://radio.invalid/stream"};
    std::string full = a;  // a full path, as written
    std::string pls = "[playlist]\r\nNumberOfEntries=6\r\n", m3u = "#EXTM3U\r\n";
    for (int i = 0; i < 6; ++i) {
        std::string entry = entries[i] ? entries[i] : full;
        // Numbered out of file order: File6 comes last in the file but third by number.
        int number = i == 2 ? 9 : i < 2 ? i + 1 : i + 8;
        // For i from 0 to 5 the number is 1, 2, 9, 11, 12 and 13: there are gaps, and the numbers
        // go past NumberOfEntries, yet all six entries have to come in.
        pls += "File" + std::to_string(number) + "=" + entry + "\r\nTitle" + std::to_string(number) +
               "=ignored\r\nLength" + std::to_string(number) + "=-1\r\n";
        m3u += entry + "\r\n";
    }
    pls += "Version=2\r\n";
    ASSERT_TRUE(writeBytes(folder + "\\list.pls", pls));
    ASSERT_TRUE(writeBytes(folder + "\\list.m3u", m3u));
    std::string project = folder + "\\p.shpj";
    ChildResult fromM3u = host({"new-project", project, "--normal", folder + "\\list.m3u"});
    ASSERT_EQ(fromM3u.exitCode, 0) << fromM3u.output;
    // Read before the next run, which writes to the same project file.
    Paths expected = savedState(project).queues[0];
    // Six, because entries that are missing, unplayable or a web address are kept as items and
    // only warned about.
    ASSERT_EQ(expected.size(), 6u);
    ChildResult fromPls = host({"new-project", project, "--id", folder + "\\list.pls"});
    ASSERT_EQ(fromPls.exitCode, 0) << fromPls.output;
    PluginState state = savedState(project);
    // --id fills queue 1 and leaves the normal queue, 0, empty.
    EXPECT_EQ(state.queues[1], expected);
    EXPECT_TRUE(state.queues[0].empty());
    EXPECT_EQ(expected[0], b);
    EXPECT_EQ(expected[2], a);
    // The same warnings for the same entries.
    for (const char* says : {"gone.wav will not play", "notes.wav will not play", "radio.invalid\\stream will not play"}) {
        EXPECT_EQ(occurrences(fromPls.output, says), 1) << says << "\n" << fromPls.output;
        EXPECT_EQ(occurrences(fromM3u.output, says), 1) << says << "\n" << fromM3u.output;
    }
}

// A playlist may name another of a different type, and one that names itself must neither loop nor
// add items twice.
TEST(Pls, NestedAndEmptyPlaylists) {
    std::string folder = freshFolder("pls-nested");
    std::string a = folder + "\\a.wav";
    ASSERT_TRUE(writeTaggedItem(a, 1, 100, 44100));
    ASSERT_TRUE(writeBytes(folder + "\\inner.pls", "[playlist]\nFile1=a.wav\n"));
    // The second line is the playlist's own name.
    ASSERT_TRUE(writeBytes(folder + "\\outer.m3u", "inner.pls\r\nouter.m3u\r\n"));
    ASSERT_TRUE(writeBytes(folder + "\\empty.pls", "[playlist]\nNumberOfEntries=0\n"));
    std::string project = folder + "\\p.shpj";
    ChildResult r = host({"new-project", project, "--normal", folder + "\\outer.m3u", folder + "\\empty.pls"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // One item in all: a.wav through inner.pls, nothing from outer.m3u's mention of itself or from
    // empty.pls.
    EXPECT_EQ(savedState(project).queues[0], Paths{a});
    // An empty playlist earns a warning and the project is still made, while a playlist missing
    // from the command line, below, fails the run.
    EXPECT_EQ(occurrences(r.output, "empty.pls names no items"), 1) << r.output;
    ChildResult gone = host({"new-project", project, "--normal", folder + "\\gone.pls"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(contains(gone.output, "cannot read playlist " + folder + "\\gone.pls: no such file")) << gone.output;
}

// Not taken as a media file: refused with one line, nothing written; named
// in a playlist it is left out with a warning.
TEST(Pls, OtherPlaylistTypesAreRefusedByName) {
    std::string folder = freshFolder("pls-refused");
    std::string a = folder + "\\a.wav", project = folder + "\\p.shpj";
    ASSERT_TRUE(writeTaggedItem(a, 1, 100, 44100));
    // The upper-case name checks that the type is recognised whatever its case.
    for (const char* name : {"list.xspf", "LIST.ASX", "album.cue", "list.wpl"}) {
        std::string path = folder + "\\" + name;
        ASSERT_TRUE(writeBytes(path, "<?xml version=\"1.0\"?><playlist/>\r\n"));
        // A playable item comes first, so the refusal has to stop the whole command and not just
        // skip the playlist.
        ChildResult r = host({"new-project", project, "--normal", a, path});
        EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.output;
        // Counting line breaks shows that the refusal is a single line.
        EXPECT_EQ(occurrences(r.output, "\n"), 1) << r.output;
        EXPECT_TRUE(contains(r.output, path + ": a .")) << r.output;
        EXPECT_TRUE(contains(r.output, "playlist, which new-project does not read")) << r.output;
        // This holds for every name in turn only because no earlier round wrote the project
        // either.
        EXPECT_EQ(GetFileAttributesA(project.c_str()), INVALID_FILE_ATTRIBUTES) << name;
    }
    // The same type inside a playlist is not fatal: a.wav still comes in and the run exits with 0.
    ASSERT_TRUE(writeBytes(folder + "\\list.m3u", "a.wav\r\nlist.xspf\r\n"));
    ChildResult named = host({"new-project", project, "--normal", folder + "\\list.m3u"});
    ASSERT_EQ(named.exitCode, 0) << named.output;
    EXPECT_EQ(savedState(project).queues[0], Paths{a});
    EXPECT_EQ(occurrences(named.output, "list.xspf: a .xspf playlist, which new-project does not read"), 1)
        << named.output;
}

#ifdef _WIN32
const char kSeparator = '\\';
#endif

std::string taggedMedia(const std::string& name) {
    return std::string(SEMBRO_TEST_MEDIA_DIR) + kSeparator + "tagged" + kSeparator + name;
}

// file name -> the log's fields after the path and queue.
std::map<std::string, std::string> loggedTitles(const std::string& log, size_t* fields) {
    std::map<std::string, std::string> titles;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // The heading starts with # and is no item.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> parts;
        std::istringstream split(line);
        // getline yields no part after a final tab, so an item with an empty title splits into
        // four parts, not five.
        for (std::string part; std::getline(split, part, '\t');) parts.push_back(part);
        *fields = parts.size();
        // The fourth field is the file name. A file played twice keeps one entry, that of its last
        // line; a line without a title gives an empty one. *fields is left at the count of the
        // last item line, and is untouched if there was none.
        if (parts.size() >= 4) titles[parts[3]] = parts.size() > 4 ? parts[4] : "";
    }
    return titles;
}

TEST(Titles, FromTagsInThePlayLogOnRequest) {
    std::string folder = freshFolder("titles-log");
    std::string project = folder + "\\p.shpj";
    // In file order (random 0), half a second each: every file plays within 5 s.
    std::map<std::string, std::string> expected = {
        {"both.flac", "Caf\xC3\xA9 Tacvba - Eres"},
        {"both.oga", "Ogg Band - Ogg Tune"},
        {"both.ogg", "Band - Caf\xC3\xA9 Tacvba Live"},  // the first of two artists
        {"both.opus", "Opus Band - Opus Tune"},
        {"lame-tagged.mp3", "Mp3 Band - Mp3 Tune"},
        {"title-only.ogg", "Only The Title"},
        {"artist-only.ogg", "artist-only"},  // no title: the plug-in's title
        {"untagged.flac", "untagged"},
        {"untagged.mp3", "untagged"},
    };
    // With random=0 the files play in the order they are added, which is the map's sorted order.
    std::vector<std::string> words = {"new-project", project, "--param", "random=0", "--normal"};
    // The keys serve as both the files to add and the names expected in the log, so the two cannot
    // drift apart.
    for (const auto& file : expected) words.push_back(taggedMedia(file.first));
    ChildResult made = host(words);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Nine files of half a second need 4.5 s, so 5 s reaches the last one. --no-save leaves the
    // project as made for the second render.
    ChildResult tags = host({"render", project, folder + "\\a.wav", "--seconds", "5", "--deterministic", "--no-save",
                             "--quiet", "--titles", "tags", "--log", folder + "\\tags.log"});
    ASSERT_EQ(tags.exitCode, 0) << tags.output;
    std::string log = fileText(folder + "\\tags.log");
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(log.rfind("# start\tpath\tqueue\tname\ttitle\n", 0), 0u) << log;
    size_t fields = 0;
    std::map<std::string, std::string> titles = loggedTitles(log, &fields);
    EXPECT_EQ(fields, 5u);
    // Comparing whole maps catches a file that never played as well as a wrong title.
    EXPECT_EQ(titles, expected) << log;

    ChildResult plain = host({"render", project, folder + "\\b.wav", "--seconds", "3", "--deterministic", "--no-save",
                              "--quiet", "--log", folder + "\\plain.log"});
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    std::string plainLog = fileText(folder + "\\plain.log");
    EXPECT_EQ(plainLog.rfind("# start\tpath\tqueue\tname\n", 0), 0u) << plainLog;
    // Only the field count is wanted here. It still holds 5 from the first log, so a log without
    // items would fail the next check.
    loggedTitles(plainLog, &fields);
    EXPECT_EQ(fields, 4u);

    // A bad option value exits with 2, unlike the 1 given for a playlist that is refused.
    ChildResult bad = host({"render", project, folder + "\\c.wav", "--seconds", "1", "--titles", "id3"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(contains(bad.output, "--titles wants plugin or tags")) << bad.output;
}

}  // namespace
