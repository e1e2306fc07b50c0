// new-project's items: names that name nothing are refused, playlists give
// what the plug-in's own reader gives (as other players write them), names
// the code page cannot hold are left out with one message each, each file
// is checked once, and a playlist never walks a whole drive or itself.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/instance.h"
#include "host/project/project.h"
#include "playlist/m3u.h"
#include "tests/win32/host_test_support.h"

namespace {

using Paths = std::vector<std::string>;

// A file whose name the ANSI code page may not hold.
bool writeWideNamed(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    CloseHandle(f);
    return true;
}

std::wstring widened(const std::string& ansi) {
    std::wstring wide(ansi.size(), L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), &wide[0], int(wide.size()));
    wide.resize(size_t(n > 0 ? n : 0));
    return wide;
}

std::string utf16Le(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t u : text) bytes += {char(u & 0xFF), char(u >> 8)};
    return bytes;
}

// What the editor's "Add playlist..." puts in the queues.
void readByThePlugin(const std::string& playlist, Paths queues[2]) {
    PluginInstance* inst = static_cast<PluginInstance*>(std::malloc(sizeof(PluginInstance)));
    initInstance(inst);
    EXPECT_TRUE(readPlaylist(inst, playlist.c_str())) << playlist;
    for (int q = 0; q < 2; ++q)
        for (int32_t i = 0; i < count(&inst->queues[q]); ++i) queues[q].push_back(get(&inst->queues[q], i));
    destroyInstance(inst);
    std::free(inst);
}

TEST(NewProject, RefusesWhatNamesNothing) {
    std::string folder = freshFolder("np-refused");
    std::string a = folder + "\\a.wav", project = folder + "\\p.shpj";
    ASSERT_TRUE(writeTaggedItem(a, 1, 100, 44100));
    struct Case {
        std::string word;
        std::string says;
    } cases[] = {
        {folder + "\\gone.wav", "cannot add " + folder + "\\gone.wav: no such file"},
        {folder + "\\gone\\b.wav", "cannot add " + folder + "\\gone\\b.wav: no such folder"},
        {folder + "\\gone\\", "cannot add " + folder + "\\gone\\: no such folder"},
        {folder + "\\gone.m3u", "cannot read playlist " + folder + "\\gone.m3u: no such file"},
        {a + "\\", "cannot add " + a + "\\: "},
        {a + "/", "cannot add " + a + "\\: "},
    };
    for (const Case& c : cases) {
        ChildResult r = host({"new-project", project, "--normal", a, "--id", c.word});
        EXPECT_EQ(r.exitCode, 1) << c.word << "\n" << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << "missing \"" << c.says << "\" in\n" << r.output;
        EXPECT_EQ(GetFileAttributesA(project.c_str()), INVALID_FILE_ATTRIBUTES) << c.word;
    }
    for (const char* separator : {"\\", "/"}) {
        ChildResult r = host({"new-project", project, "--normal", folder + separator});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(savedState(project).queues[0], Paths{a}) << "a folder named with " << separator;
    }
}

// Each writer's playlist gives new-project the items the plug-in's reader
// gives, and both give what the player meant.
TEST(NewProject, PlaylistsAsPlayersWriteThemGiveThePluginsItems) {
    std::string folder = freshFolder("np-players");
    std::string media = folder + "\\media";
    ASSERT_TRUE(CreateDirectoryA(media.c_str(), nullptr));
    std::string a = media + "\\a.wav", b = media + "\\A B.wav", cafe = media + "\\Caf\xE9.wav";
    for (const std::string& path : {a, b, cafe}) ASSERT_TRUE(writeTaggedItem(path, 1, 100, 44100)) << path;
    // As a Linux player names them: the Wine drive letter taken off.
    bool onZ = folder.compare(0, 3, "Z:\\") == 0;
    std::string linuxMedia = folder.substr(2) + "/media";
    for (char& c : linuxMedia)
        if (c == '\\') c = '/';
    std::string slashMedia = media;  // the media folder as a URI spells it
    for (char& c : slashMedia)
        if (c == '\\') c = '/';
    std::string uriMedia = "file:///" + slashMedia;
    // Full paths are stored as written: joined to the playlist's folder, or
    // decoded from a URI with its slashes; a rooted one gets its drive.
    struct Case {
        const char* writer;
        std::string bytes;
        Paths normal, ids;
    } cases[] = {
        {"UTF-16 with its mark, CR LF", utf16Le(L"#EXTM3U\r\nmedia\\a.wav\r\n#SEMBROLINAT_CAT=1\r\nmedia\\A B.wav\r\n"),
         {a}, {b}},
        {"ANSI, relative to the playlist", "#EXTM3U\r\n#EXTINF:12,Caf\xE9\r\nmedia\\Caf\xE9.wav\r\nmedia\\..\\media\\a.wav\r\n",
         {cafe, media + "\\..\\media\\a.wav"}, {}},
        {"UTF-8 without a mark", "#EXTM3U\n#EXTINF:12,Caf\xC3\xA9\nmedia/Caf\xC3\xA9.wav\n", {media + "/Caf\xE9.wav"}, {}},
        {"UTF-8 with a mark", "\xEF\xBB\xBF#EXTM3U\r\n" + media + "\\Caf\xC3\xA9.wav\r\n", {cafe}, {}},
        {"Windows file URIs", "#EXTM3U\r\n" + uriMedia + "/A%20B.wav\r\n" + uriMedia + "/Caf%C3%A9.wav\r\n",
         {slashMedia + "/A B.wav", slashMedia + "/Caf\xE9.wav"}, {}},
        {"Linux file URIs", onZ ? "#EXTM3U\nfile://" + linuxMedia + "/A%20B.wav\nfile://" + linuxMedia + "/a.wav\n" : "",
         onZ ? Paths{b, a} : Paths{}, {}},
    };
    std::string project = folder + "\\p.shpj", playlist = folder + "\\list.m3u";
    for (const Case& c : cases) {
        if (c.bytes.empty()) continue;
        ASSERT_TRUE(writeBytes(playlist, c.bytes));
        ChildResult r = host({"new-project", project, "--normal", playlist});
        ASSERT_EQ(r.exitCode, 0) << c.writer << "\n" << r.output;
        PluginState state = savedState(project);
        EXPECT_EQ(state.queues[0], c.normal) << c.writer;
        EXPECT_EQ(state.queues[1], c.ids) << c.writer;
        Paths plugin[2];
        readByThePlugin(playlist, plugin);
        EXPECT_EQ(plugin[0], state.queues[0]) << c.writer;
        EXPECT_EQ(plugin[1], state.queues[1]) << c.writer;
    }
}

// Left out of folder scans and playlists alike, each with one message that
// names it in UTF-8; the names the code page holds still come in.
TEST(NewProject, NamesTheCodePageCannotHoldAreLeftOutWithOneMessage) {
    if (GetACP() != 1252) GTEST_SKIP() << "the names are chosen for code page 1252";
    std::string folder = freshFolder("np-unnamed");
    std::wstring wide = widened(folder);
    // An earlier run's names, which the tests' ANSI clean-up cannot name.
    for (const wchar_t* name : {L"\\\u65e5\u672c.wav", L"\\\u266b\\inner.wav", L"\\\u65e5.txt"}) DeleteFileW((wide + name).c_str());
    RemoveDirectoryW((wide + L"\\\u266b").c_str());
    std::string ok = folder + "\\ok.wav";
    ASSERT_TRUE(writeTaggedItem(ok, 1, 100, 44100));
    ASSERT_TRUE(writeWideNamed(wide + L"\\\u65e5\u672c.wav"));
    ASSERT_TRUE(CreateDirectoryW((wide + L"\\\u266b").c_str(), nullptr));
    ASSERT_TRUE(writeWideNamed(wide + L"\\\u266b\\inner.wav"));
    ASSERT_TRUE(writeWideNamed(wide + L"\\\u65e5.txt"));  // no media: no message
    std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.wav", note = "\xE2\x99\xAB";
    const std::string reason = " cannot be named in the code page 1252 that the plug-in uses: rename it";

    std::string project = folder + "\\p.shpj";
    ChildResult scan = host({"new-project", project, "--normal", folder});
    ASSERT_EQ(scan.exitCode, 0) << scan.output;
    EXPECT_EQ(savedState(project).queues[0], Paths{ok});
    EXPECT_EQ(occurrences(scan.output, folder + "\\" + japanese + reason), 1) << scan.output;
    EXPECT_EQ(occurrences(scan.output, folder + "\\" + note + reason), 1) << scan.output;
    EXPECT_EQ(occurrences(scan.output, "cannot be named"), 2) << scan.output;

    std::string playlist = folder + "\\list.m3u8";
    ASSERT_TRUE(writeBytes(playlist, "#EXTINF:1,x\r\n" + japanese + "\r\nok.wav\r\n" + note + "\\inner.wav\r\n"));
    ChildResult listed = host({"new-project", project, "--id", playlist});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    PluginState state = savedState(project);
    EXPECT_EQ(state.queues[1], Paths{ok});
    EXPECT_EQ(occurrences(listed.output, "playlist " + playlist + ": " + japanese + reason), 1) << listed.output;
    EXPECT_EQ(occurrences(listed.output, "playlist " + playlist + ": " + note + "\\inner.wav" + reason), 1)
        << listed.output;
}

TEST(NewProject, EachDistinctFileIsCheckedOnce) {
    std::string folder = freshFolder("np-checked");
    std::string a = folder + "\\a.wav", gone = folder + "\\gone.wav", playlist = folder + "\\list.m3u";
    ASSERT_TRUE(writeTaggedItem(a, 1, 100, 44100));
    ASSERT_TRUE(writeBytes(playlist, "gone.wav\r\na.wav\r\ngone.wav\r\n#SEMBROLINAT_CAT=1\r\ngone.wav\r\na.wav\r\n"));
    ChildResult r = host({"new-project", folder + "\\p.shpj", "--normal", playlist});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "3 normal and 2 ID item(s)")) << r.output;
    EXPECT_EQ(occurrences(r.output, "gone.wav will not play"), 1) << r.output;
}

// A line "\" or "C:\" would search a whole drive, a playlist naming itself
// would never end: each is left out with a message, the rest comes in.
TEST(NewProject, APlaylistNeverSearchesAWholeDriveOrItself) {
    std::string folder = freshFolder("np-walks");
    std::string a = folder + "\\a.wav", playlist = folder + "\\list.m3u", inner = folder + "\\inner.m3u";
    ASSERT_TRUE(writeTaggedItem(a, 1, 100, 44100));
    ASSERT_TRUE(writeBytes(playlist, "/\r\n\\\r\nC:\\\r\na.wav\r\nlist.m3u\r\ninner.m3u\r\n"));
    ASSERT_TRUE(writeBytes(inner, "a.wav\r\nlist.m3u\r\n"));
    ChildResult r = host({"new-project", folder + "\\p.shpj", "--normal", playlist});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(savedState(folder + "\\p.shpj").queues[0], (Paths{a, a}));
    EXPECT_EQ(occurrences(r.output, "names the whole drive"), 3) << r.output;
    EXPECT_EQ(occurrences(r.output, "names itself or is nested too deep"), 2) << r.output;
}

}  // namespace
