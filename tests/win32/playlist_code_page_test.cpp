// Playlists on a system whose ANSI code page is UTF-8 (65001): the host runs
// as a copy that asks for that code page in its manifest, as a program may
// on Windows 10 and later. A Windows-1252 line stays as written and
// new-project says why it will not play; UTF-8 lines name their files.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/win32/host_test_support.h"

namespace {

const char kUtf8Manifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly manifestVersion=\"1.0\" xmlns=\"urn:schemas-microsoft-com:asm.v1\">\n"
    "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
    "    <windowsSettings>\n"
    "      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>\n"
    "    </windowsSettings>\n"
    "  </application>\n"
    "</assembly>\n";

// The host program again, in `folder`, with the manifest above.
bool utf8HostCopy(const std::string& folder, std::string* copy) {
    *copy = folder + "\\standin-host-utf8.exe";
    if (!CopyFileA(hostExePath().c_str(), copy->c_str(), FALSE)) return false;
    HANDLE update = BeginUpdateResourceA(copy->c_str(), FALSE);
    if (!update) return false;
    BOOL added = UpdateResourceA(update, RT_MANIFEST, MAKEINTRESOURCEA(1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                 const_cast<char*>(kUtf8Manifest), sizeof kUtf8Manifest - 1);
    return EndUpdateResourceA(update, !added) && added;
}

}  // namespace

TEST(PlaylistCodePage, AWindows1252LineOnAUtf8SystemStaysAsWrittenAndSaysWhy) {
    if (GetACP() != 1252) GTEST_SKIP() << "the files are named in code page 1252";
    std::string folder = freshFolder("cp-utf8");
    std::string host;
    ASSERT_TRUE(utf8HostCopy(folder, &host)) << GetLastError();
    std::string cafe = folder + "\\Caf\xE9.wav", ok = folder + "\\ok.wav";
    ASSERT_TRUE(writeTaggedItem(cafe, 1, 100, 44100));
    ASSERT_TRUE(writeTaggedItem(ok, 2, 100, 44100));
    // Not UTF-8 throughout, so ANSI bytes: in code page 65001 the UTF-8 line
    // names the file and the Windows-1252 one names nothing.
    std::string playlist = folder + "\\list.m3u", project = folder + "\\p.shpj";
    ASSERT_TRUE(writeBytes(playlist, "#EXTM3U\r\nCaf\xE9.wav\r\nCaf\xC3\xA9.wav\r\nok.wav\r\n"));

    // The desktop up first: a desktop process that the child started would
    // hold the child's error output open, and the read of it would not end.
    GetDesktopWindow();
    ChildResult r = runChild(host, {"new-project", project, "--normal", playlist, "--plugin", pluginDllPath()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(savedState(project).queues[0],
              (std::vector<std::string>{"Caf\xE9.wav", folder + "\\Caf\xC3\xA9.wav", ok}));
    EXPECT_TRUE(contains(r.output, "warning: Caf\\xe9.wav will not play: the playlist line is not valid in the "
                                   "system's code page 65001 (such a playlist reads on a system set to the code "
                                   "page it was written in)"))
        << r.output;
    EXPECT_FALSE(contains(r.output, "no such file")) << r.output;
    EXPECT_EQ(occurrences(r.output, "will not play"), 1) << r.output;
}
