// Getting items in: dropped files and folders, the two Add dialogs with the
// remembered folder, and the export dialog with its error box.
#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "editor/host_ini.h"
#include "engine/host_link.h"
#include "tests/gui/editor_fixture.h"

namespace {

// Packs the names as WM_DROPFILES expects them: a DROPFILES header, each name with its terminating
// zero, then one more zero that ends the list. For "a" and "bc" that is the header plus 2 + 3 + 1
// bytes. GHND fills the block with zeros, so the last byte needs no write. A single empty name
// yields nothing but zeros, which reads like an empty list. The block is not freed here; by the
// message's convention the receiver does that with DragFinish.
HDROP makeDrop(const std::vector<std::string>& names) {
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& n : names) bytes += n.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // An offset in bytes from the start of the header, not a pointer.
    drop->pFiles = sizeof(DROPFILES);
    // The names are copied as single-byte strings; TRUE would make the reader take them as UTF-16.
    drop->fWide = FALSE;
    char* at = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& n : names) {
        std::memcpy(at, n.c_str(), n.size() + 1);
        at += n.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

std::string lastDir() {
    char value[1024];
    GetPrivateProfileStringA("sembrolinator", "lastdir", "<none>", value, sizeof value, testHost.iniFile.c_str());
    return value;
}

// Binary mode keeps \r\n as it is on disk, so line ends can be compared too. A file that cannot be
// opened gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// Each test gets its own tree of eight files. With mp3 and wav accepted, a walk should find three
// of them: a.mp3, sub\c.wav and sub\deeper\d.MP3. The others have a wrong or no extension, or a
// file or folder name that starts with a dot.
class DropTest : public EditorTest {
protected:
    // The base SetUp has to run first, because it chooses the tempDir the tree is built in.
    void SetUp() override {
        EditorTest::SetUp();
        tree = testHost.tempDir + "\\tree";
        for (const char* name : {"a.mp3", "b.txt", "noext", ".hidden.mp3", ".dotdir\\x.mp3", "sub\\c.wav",
                                 "sub\\deeper\\d.MP3", "list.m3u"})
            writeFile(tree + "\\" + name);
        openEditor();
    }
    // Drops the names; true when the view was refreshed (it shows the
    // unrefreshed marker item afterwards).
    bool drop(const std::vector<std::string>& names) {
        // Brings the row count in line with the queues before the marker goes in behind the view's
        // back. From an empty queue the count is 0; a refused drop leaves it at 0, while two
        // accepted files and the marker make it 3.
        refreshList();
        int before = (int)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
        addItems(inst, 0, {"C:\\marker.mp3"});
        // Sent, not posted, so the drop has been handled by the time the rows are counted again.
        SendMessageA(dialog, WM_DROPFILES, (WPARAM)makeDrop(names), 0);
        return SendMessageA(view, LVM_GETITEMCOUNT, 0, 0) != before;
    }
    // The queue's paths in order, without the marker that drop() put there.
    std::vector<std::string> added() {
        std::vector<std::string> paths = queuePaths(inst, 0);
        paths.erase(std::remove(paths.begin(), paths.end(), "C:\\marker.mp3"), paths.end());
        return paths;
    }
    std::string tree;
};

TEST_F(DropTest, FolderAddsAcceptedFilesOfAllSubfoldersDepthFirst) {
    // The folder is dropped with and without a trailing backslash; both must give the same paths,
    // with no doubled separator.
    for (const char* suffix : {"", "\\"}) {
        SCOPED_TRACE(suffix);
        clear(&inst->queues[0], true);
        EXPECT_TRUE(drop({tree + suffix}));
        std::vector<std::string> paths = added();
        EXPECT_EQ(sorted({tree + "\\a.mp3", tree + "\\sub\\c.wav", tree + "\\sub\\deeper\\d.MP3"}), sorted(paths));
        auto c = std::find(paths.begin(), paths.end(), tree + "\\sub\\c.wav");
        auto d = std::find(paths.begin(), paths.end(), tree + "\\sub\\deeper\\d.MP3");
        // The order in which a folder lists its entries is left open, so only the distance is
        // checked. Both files under sub must be neighbours: a, c, d or d, c, a pass, but c, a, d
        // would mean that the walk left sub before finishing it.
        EXPECT_EQ(1, std::abs(int(c - d))) << "a subfolder is walked before the entries after it";
    }
}

TEST_F(DropTest, FilesAreAddedInDropOrderWhenAcceptedAndReadable) {
    struct Case {
        const char* title;
        std::vector<std::string> names;
        std::vector<std::string> added;
    };
    // The first case drops c.wav before a.mp3, so a list that came out sorted would fail.
    const Case cases[] = {
        {"two files", {tree + "\\sub\\c.wav", tree + "\\a.mp3"}, {tree + "\\sub\\c.wav", tree + "\\a.mp3"}},
        {"rejected and extensionless", {tree + "\\b.txt", tree + "\\noext"}, {}},
        {"missing file", {tree + "\\gone.mp3"}, {}},
        {"playlist not accepted", {tree + "\\list.m3u"}, {}},
        {"empty name", {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Removes the previous case's items together with its marker.
        clear(&inst->queues[0], true);
        EXPECT_EQ(!c.added.empty(), drop(c.names)) << "refreshed only when something came in";
        EXPECT_EQ(c.added, added());
    }
    // Changed while the editor is open, so the drop must go by the extensions the host accepts
    // now. The next SetUp assigns the whole set anew.
    testHost.mediaExtensions.insert("m3u");
    clear(&inst->queues[0], true);
    drop({tree + "\\list.m3u"});
    EXPECT_EQ(std::vector<std::string>{tree + "\\list.m3u"}, added()) << "an accepted playlist is an item, never read";
}

TEST_F(EditorTest, AddMediaTakesSeveralFilesFromTheRememberedFolder) {
    std::string folder = testHost.tempDir + "\\music";
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) writeFile(folder + "\\" + name);
    // The names typed below carry no folder, so they can be found only if the dialog starts in the
    // folder stored here.
    WritePrivateProfileStringA("sembrolinator", "lastdir", folder.c_str(), testHost.iniFile.c_str());
    openEditor();
    // Arranged before the command, because a modal file dialog does not return until something
    // closes it.
    DialogAnswer* chooser = answerDialog("Add media file(s):", [](HWND d) {
        typeIntoFileDialog(d, "\"one.mp3\" \"two.mp3\" \"three.mp3\"");
    });
    command(1015);
    ASSERT_TRUE(finishAnswer(chooser));
    std::vector<std::string> paths = queuePaths(inst, 0);
    // Compared sorted, since the order in which the dialog hands back several files is not part of
    // this test.
    EXPECT_EQ(sorted({folder + "\\one.mp3", folder + "\\two.mp3", folder + "\\three.mp3"}), sorted(paths));
    EXPECT_EQ(3, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_STRCASEEQ(folder.c_str(), lastDir().c_str());
}

TEST_F(EditorTest, AddOneFileOrAPlaylistAndCancel) {
    std::string folder = testHost.tempDir + "\\one";
    writeFile(folder + "\\single.wav");
    // The marker line sends the entry after it to the second queue. jingle.mp3 is never created,
    // so an entry whose file is missing must still be kept.
    writeFile(folder + "\\ids.M3U", "#SEMBROLINAT_CAT=1\r\nC:\\ids\\jingle.mp3\r\n");
    openEditor();
    struct Case {
        int button;
        const char* title;
        std::string typed;
        std::vector<std::string> normal, ids;
    };
    // The cases build on each other: the queues are not cleared in between, so the second still
    // expects single.wav in the first queue.
    const Case cases[] = {
        {1015, "Add media file(s):", folder + "\\single.wav", {folder + "\\single.wav"}, {}},
        {1016, "Add playlist(s)", folder + "\\ids.M3U", {folder + "\\single.wav"}, {"C:\\ids\\jingle.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A null value deletes the key, so each case has to store the folder itself and cannot
        // pass on what the one before it left.
        WritePrivateProfileStringA("sembrolinator", "lastdir", nullptr, testHost.iniFile.c_str());
        DialogAnswer* chooser = answerDialog(c.title, [&](HWND d) { typeIntoFileDialog(d, c.typed); });
        command(c.button);
        ASSERT_TRUE(finishAnswer(chooser));
        EXPECT_EQ(c.normal, queuePaths(inst, 0));
        EXPECT_EQ(c.ids, queuePaths(inst, 1));
        EXPECT_STRCASEEQ(folder.c_str(), lastDir().c_str()) << "a single file's folder, without the separator";
    }
    WritePrivateProfileStringA("sembrolinator", "lastdir", "C:\\kept", testHost.iniFile.c_str());
    // Added at the very end, so no row the view shows changes under it (a
    // changed row would be rebuilt at the next status tick).
    addItems(inst, 1, {"C:\\unrefreshed.mp3"});
    DialogAnswer* canceller = answerDialog("Add media file(s):", [](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
    command(1015);
    ASSERT_TRUE(finishAnswer(canceller));
    // The two rows are single.wav and jingle.mp3. A refresh would bring in the unrefreshed item as
    // a third.
    EXPECT_EQ(2, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0)) << "cancel refreshes nothing";
    EXPECT_EQ("C:\\kept", lastDir());
}

TEST_F(EditorTest, ExportWritesBothQueuesWithTheFiltersExtensionAndReportsFailure) {
    addItems(inst, 0, {"C:\\m\\a.mp3"});
    addItems(inst, 1, {"C:\\m\\id.mp3"});
    openEditor();
    // Typed without an extension; the file is expected under this name with .m3u added.
    std::string target = testHost.tempDir + "\\exported";
    DialogAnswer* saver = answerDialog("Save playlist", [&](HWND d) { typeIntoFileDialog(d, target); });
    command(1018);
    ASSERT_TRUE(finishAnswer(saver));
    EXPECT_EQ("#SEMBROLINAT_CAT=0\r\nC:\\m\\a.mp3\r\n#SEMBROLINAT_CAT=1\r\nC:\\m\\id.mp3\r\n", fileBytes(target + ".m3u"));
    EXPECT_EQ("<none>", lastDir()) << "export does not remember a folder";

    std::string unwritable = testHost.tempDir + "\\no such folder\\x.m3u";
    std::vector<std::string> texts;
    // Filled in by the save dialog's callback, which arranges the answer to the error box before
    // it types the path that provokes it. Both callbacks write to these locals, so the test waits
    // for both answers before reading texts.
    DialogAnswer* error = nullptr;
    saver = answerDialog("Save playlist", [&](HWND d) {
        error = answerDialog("Error", [&](HWND box) {
            texts = childTexts(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        typeIntoFileDialog(d, unwritable);
    });
    command(1018);
    // Checked before error, which is still null if the save dialog never appeared.
    ASSERT_TRUE(finishAnswer(saver));
    ASSERT_TRUE(finishAnswer(error));
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Error saving playlist"));
}

// The helper as linked into this program, with its own host functions.
TEST(DialogStartFolder, RemembersAtMost1023CharactersAndFallsBackToTheCurrentFolder) {
    std::string ini = makeTempDir("ini") + "\\host.ini";
    // Static so that the lambda below can use it without a capture; one with a capture would not
    // convert to the plain function pointer in hostApi.
    static std::string iniPath;
    iniPath = ini;
    char current[2048];
    GetCurrentDirectoryA(sizeof current, current);
    struct Case {
        const char* title;
        bool hostHasIni;
        std::string stored;  // empty: no value
        std::string started;
    };
    // 1503 characters long. The expected result is the first 1023: "C:\" and 1020 times x.
    const std::string longValue = "C:\\" + std::string(1500, 'x');
    const Case cases[] = {
        {"remembered", true, "C:\\kept", "C:\\kept"},
        {"too long", true, longValue, longValue.substr(0, 1023)},
        {"nothing remembered", true, "", current},
        {"host without an INI file", false, "C:\\kept", current},
    };
    // hostApi is shared by the whole program, so the replaced function is put back at the end. The
    // loop uses only EXPECT, which does not leave the test early.
    IniFileFn before = hostApi.iniFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        WritePrivateProfileStringA("sembrolinator", "lastdir", c.stored.empty() ? nullptr : c.stored.c_str(), ini.c_str());
        // A null pointer plays the host without this function. That case still has "C:\kept"
        // stored, so getting the current folder shows that the value was not used.
        hostApi.iniFile = c.hostHasIni ? [] { return iniPath.c_str(); } : (IniFileFn) nullptr;
        // Larger than the limit under test, so a cut at 1023 characters comes from the helper and
        // not from this buffer.
        char folder[2048];
        dialogStartFolder(folder, sizeof folder);
        EXPECT_EQ(c.started, folder);
    }
    hostApi.iniFile = before;
}

namespace {

// What a file dialog offers: its file types and the one selected. (Its
// folder also depends on the dialog's own history; DialogStartFolder tests
// what the editor asks for.)
struct FileDialogView {
    std::vector<std::string> filters;
    int selected = -1;
};

// Reads the file type box of an open dialog. It holds the descriptions the user sees, so the tests
// compare those and not the patterns behind them. Must run before the dialog is closed.
FileDialogView viewFileDialog(HWND dialog) {
    FileDialogView seen;
    HWND types = GetDlgItem(dialog, 0x470);  // cmb1
    int n = (int)SendMessageA(types, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        char text[256] = "";
        SendMessageA(types, CB_GETLBTEXT, i, (LPARAM)text);
        seen.filters.push_back(text);
    }
    seen.selected = (int)SendMessageA(types, CB_GETCURSEL, 0, 0);
    return seen;
}

}  // namespace

TEST_F(EditorTest, FileDialogsOfferTheirFiltersWithTheFirstSelected) {
    const std::vector<std::string> hostTypes = {"Audio files (*.mp3;*.wav)", "All files (*.*)"};
    const std::vector<std::string> playlistTypes = {"Playlists (*.M3U)", "All files (*.*)"};
    struct Case {
        const char* title;
        int button;
        std::set<std::string> missing;
        std::vector<std::string> filters;
    };
    const Case cases[] = {
        {"Add media file(s):", 1015, {}, hostTypes},
        {"Add media file(s):", 1015, {"plugin_getFilterList"}, {"*.*"}},
        {"Add playlist(s)", 1016, {"plugin_getFilterList"}, playlistTypes},
        {"Save playlist", 1018, {}, playlistTypes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.missing.empty() ? "" : " without " + *c.missing.begin()));
        // The plugin made by the fixture saw a complete host, so it is replaced. The missing
        // functions have to be named between the two calls: TearDown clears the set, and SetUp
        // creates the plugin that is to do without them.
        EditorTest::TearDown();
        testHost.missing = c.missing;
        EditorTest::SetUp();
        openEditor();
        FileDialogView seen;
        DialogAnswer* answer = answerDialog(c.title, [&](HWND d) {
            seen = viewFileDialog(d);
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        command(c.button);
        ASSERT_TRUE(finishAnswer(answer));
        EXPECT_EQ(c.filters, seen.filters);
        EXPECT_EQ(0, seen.selected);
    }
}

TEST_F(EditorTest, WithoutTheHostsIniFileAChosenFileStoresNoFolder) {
    EditorTest::TearDown();
    testHost.missing = {"get_ini_file"};
    EditorTest::SetUp();
    // Built only after the second SetUp, which picks a new tempDir and INI file.
    std::string file = testHost.tempDir + "\\elsewhere\\song.mp3";
    writeFile(file);
    openEditor();
    DialogAnswer* chooser = answerDialog("Add media file(s):", [&](HWND d) { typeIntoFileDialog(d, file); });
    command(1015);
    ASSERT_TRUE(finishAnswer(chooser));
    EXPECT_EQ(std::vector<std::string>{file}, queuePaths(inst, 0));
    // The song is added all the same; only the remembering is dropped.
    EXPECT_EQ("<none>", lastDir());
}

// The open dialog moves the current directory to the folder the user
// browses to (here the answer moves it, as a dialog browsed to the
// playlist's folder leaves it), so a relative entry is found beside the
// playlist even when the host's own folder holds a file of that name. The
// host's directory comes back once the command has finished, and the entry
// found is stored in full.
TEST_F(EditorTest, ARelativeEntryAddedThroughTheDialogIsTheOneBesideThePlaylist) {
    std::string lists = testHost.tempDir + "\\lists", hostFolder = testHost.tempDir + "\\host";
    // Two files of the same name, so the stored path tells which folder the entry was looked up
    // in.
    writeFile(lists + "\\song.wav");
    writeFile(hostFolder + "\\song.wav");
    // Starts with the UTF-8 mark, which must not turn the #EXTM3U line into an entry. missing.wav
    // exists in neither folder and belongs to the second queue.
    writeFile(lists + "\\mixed.m3u8", "\xEF\xBB\xBF#EXTM3U\r\nsong.wav\r\n#SEMBROLINAT_CAT=1\r\nmissing.wav\r\n");
    char before[MAX_PATH], after[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);
    SetCurrentDirectoryA(hostFolder.c_str());
    openEditor();
    DialogAnswer* chooser = answerDialog("Add playlist(s)", [&](HWND d) {
        SetCurrentDirectoryA(lists.c_str());
        typeIntoFileDialog(d, lists + "\\mixed.m3u8");
    });
    command(1016);
    ASSERT_TRUE(finishAnswer(chooser));
    GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STRCASEEQ(hostFolder.c_str(), after) << "the dialog's change of directory is put back";
    std::vector<std::string> normal = queuePaths(inst, 0);
    ASSERT_EQ(1u, normal.size()) << "the marked first line is no entry";
    EXPECT_STRCASEEQ((lists + "\\song.wav").c_str(), normal[0].c_str());
    EXPECT_EQ(std::vector<std::string>{"missing.wav"}, queuePaths(inst, 1)) << "not found: kept as written";
    // Moves to a folder without a song.wav, so the check below succeeds only if the stored path is
    // complete.
    SetCurrentDirectoryA(testHost.tempDir.c_str());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(normal[0].c_str()));
    // The current directory belongs to the whole process, and later tests would inherit the
    // change.
    SetCurrentDirectoryA(before);
}

// Playlists as other players write them, added through the dialog: UTF-8
// without a mark, file URIs from Windows and Linux players, UTF-16.
TEST_F(EditorTest, AddPlaylistTakesWhatOtherPlayersWrite) {
    std::string media = testHost.tempDir + "\\media";
    // The file name has é as the single byte E9, while the playlists below spell it as the UTF-8
    // bytes C3 A9 or as %C3%A9. The entries match only after conversion.
    std::string cafe = media + "\\Caf\xE9.mp3", spaced = media + "\\A B.mp3";
    writeFile(cafe);
    writeFile(spaced);
    std::string uriMedia = "file:///" + media, linuxMedia = media.substr(2);
    for (std::string* text : {&uriMedia, &linuxMedia})
        for (char& c : *text)
            if (c == '\\') c = '/';
    // The little-endian mark FF FE; the loop then writes each ASCII character as its byte followed
    // by a zero.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("#EXTM3U\r\nmedia\\A B.mp3\r\n")) utf16 += {c, '\0'};
    struct Case {
        const char* writer;
        std::string bytes;
        std::vector<std::string> normal;
    };
    std::vector<Case> cases = {
        // Found beside the playlist: its folder and the entry as written.
        {"UTF-8 without a mark", "#EXTM3U\n#EXTINF:200,Caf\xC3\xA9\nmedia/Caf\xC3\xA9.mp3\n", {media + "/Caf\xE9.mp3"}},
        // A full path is stored as the URI spells it.
        {"Windows file URIs", "#EXTM3U\r\n" + uriMedia + "/A%20B.mp3\r\n" + uriMedia + "/Caf%C3%A9.mp3\r\n",
         {uriMedia.substr(8) + "/A B.mp3", uriMedia.substr(8) + "/Caf\xE9.mp3"}},
        {"UTF-16 with its mark", utf16, {spaced}},
    };
    // Wine by default maps Z: to the root of the Unix file system, so only there does the path
    // without its drive name the same folder.
    if (media.compare(0, 3, "Z:\\") == 0)  // the Linux path of the same folder
        cases.push_back({"Linux file URIs", "#EXTM3U\nfile://" + linuxMedia + "/Caf%C3%A9.mp3\n", {cafe}});
    openEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        clear(&inst->queues[0], true);
        std::string playlist = testHost.tempDir + "\\player.m3u";
        writeFile(playlist, c.bytes);
        DialogAnswer* chooser = answerDialog("Add playlist(s)", [&](HWND d) { typeIntoFileDialog(d, playlist); });
        command(1016);
        ASSERT_TRUE(finishAnswer(chooser));
        std::vector<std::string> normal = queuePaths(inst, 0);
        // Has to be fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(c.normal.size(), normal.size());
        for (size_t i = 0; i < normal.size(); ++i) EXPECT_STRCASEEQ(c.normal[i].c_str(), normal[i].c_str());
    }
}
