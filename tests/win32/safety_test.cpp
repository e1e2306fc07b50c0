// What the console program refuses so that nothing is lost: outputs that
// are the same file as another output, the project or one of its media
// files; numbers that are not plain; options given twice. What it says on a
// full disk, that every command's output is UTF-8, and what its summary
// counts as silence.
#include <windows.h>

#include <gtest/gtest.h>

#include "host/media/wav_writer.h"
#include "host/project/project.h"
#include "host/render/silence_count.h"
#include "host/render/wav_out.h"
#include "tests/win32/host_test_support.h"

namespace {

// True for a folder as well as a file, since only the attributes are asked for; a path whose
// attributes cannot be read counts as absent.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Works in place on the by-value copy and takes the length in bytes, so the caller's string is
// unchanged and the result is as long as the input. Windows file names ignore letter case by
// default, so the result still names the same file.
std::string upper(std::string text) {
    CharUpperBuffA(&text[0], DWORD(text.size()));
    return text;
}

// Windows takes either separator, so the result opens the same file though the text differs.
std::string withSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Every case names both files, exits 2 and writes nothing: the project, its
// media and an earlier render keep every byte.
TEST(Safety, AnOutputThatIsAnotherFileIsRefused) {
    std::string folder = freshFolder("safety-clash");
    std::string a = folder + "\\a.wav", gone = folder + "\\gone.wav", p = folder + "\\p.shpj";
    std::string out = folder + "\\out.wav", log = folder + "\\play.log", verbatim = "\\\\?\\" + p;
    std::string damaged = folder + "\\d.shpj", damagedSave = folder + "\\d.partial.shpj";
    ASSERT_TRUE(writeTaggedItem(a, 1, 4410, 44100));
    ASSERT_TRUE(writeTaggedItem(gone, 2, 4410, 44100));  // new-project takes only what exists
    ASSERT_EQ(host({"new-project", p, "--normal", a, gone}).exitCode, 0);
    // The project still lists this item, but no file is left to compare with. The clash with it
    // can only be found from the path, and a render that missed the clash would create the file
    // anew.
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    // Snapshots taken after the set-up and before the first render; the loop compares the files
    // with them after each case.
    std::string projectBytes = fileText(p), mediaBytes = fileText(a);
    // The plug-in ID is four characters packed with the first in the highest byte: 0x71 0x7a 0x76
    // 0x74 reads 'qzvt', the ID the host expects. The project itself is sound at this point; the
    // bytes appended next are what make it count as damaged.
    ASSERT_TRUE(saveProject(damaged.c_str(), ProjectFile{0x717a7674, encodeStateChunk(stateWith({a}, {})), 0, ""}, nullptr));
    {
        FILE* f = std::fopen(damaged.c_str(), "ab");
        ASSERT_TRUE(f && std::fputs("tail", f) >= 0 && std::fclose(f) == 0);
    }
    // Read after the append, so the snapshot includes the extra bytes and a rewrite that dropped
    // them would show.
    std::string damagedBytes = fileText(damaged);

    // The order of first and second matters, because the check looks for them joined by "and" in
    // one string. The expected paths also fix how names are printed: forward slashes come back as
    // backslashes, while letter case and a path with dots in it stay as they were typed.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string first, second;  // "ROLE PATH" of both files, as the message names them
    } cases[] = {
        {"the WAV over the project", {p, p, "--no-save"}, "the WAV file " + p, "the project " + p},
        {"the WAV over the project it saves", {p, p}, "the WAV file " + p, "the project " + p},
        {"the log over the project", {p, out, "--log", p, "--no-save"}, "the play log " + p, "the project " + p},
        {"the log over the WAV", {p, out, "--log", out}, "the WAV file " + out, "the play log " + out},
        {"the timeline over the log", {p, out, "--log", log, "--timeline", log}, "the play log " + log,
         "the timeline " + log},
        {"the WAV over a media file, other separators", {p, withSlashes(a)}, "the WAV file " + a, "the media file " + a},
        {"the log over a media file, other letter case", {p, out, "--log", upper(a)}, "the play log " + upper(a),
         "the media file " + a},
        {"a missing media file, by its full path", {p, upper(gone)}, "the WAV file " + upper(gone),
         "the media file " + gone},
        {"the project under a name no full path matches", {p, verbatim, "--no-save"}, "the WAV file " + verbatim,
         "the project " + p},
        {"the project through another path", {p, out, "--log", folder + "\\.\\sub\\..\\p.shpj"},
         "the play log " + folder + "\\.\\sub\\..\\p.shpj", "the project " + p},
        {"a damaged project's partial save", {damaged, damagedSave, "--partial"}, "the WAV file " + damagedSave,
         "the partial project " + damagedSave},
        {"a damaged project read, not saved", {damaged, damaged, "--partial", "--no-save"}, "the WAV file " + damaged,
         "the project " + damaged},
    };
    // The cases share one folder and run in turn, so each depends on the ones before it having
    // written nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--seconds", "0.2"});
        ChildResult r = host(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(contains(r.output, c.first + " and " + c.second + " are the same file")) << r.output;
        EXPECT_TRUE(contains(r.output, "nothing was written")) << r.output;
        // Contents are compared for the files that were there, and existence for those that were
        // not. The deleted media file belongs to the second group: the case that aims the WAV at
        // its upper-case name would bring it back.
        EXPECT_TRUE(fileText(p) == projectBytes && fileText(a) == mediaBytes && fileText(damaged) == damagedBytes)
            << "a file was written";
        EXPECT_FALSE(exists(out) || exists(log) || exists(damagedSave) || exists(gone));
    }
    // The counterpart to the refusals: the same project with four different paths must render. It
    // has to come after the loop, as it creates out.wav and play.log, which the loop requires to
    // be absent.
    ChildResult apart = host({"render", p, out, "--log", log, "--timeline", folder + "\\t.svg", "--seconds", "0.2"});
    EXPECT_EQ(apart.exitCode, 0) << "separate files are fine:\n" << apart.output;
    // Here the output is the project and the input is the media file, so new-project must notice
    // the clash before it writes, or the sound would be replaced by a project.
    ChildResult made = host({"new-project", a, "--normal", a});
    EXPECT_EQ(made.exitCode, 2) << made.output;
    EXPECT_TRUE(contains(made.output, "the project " + a + " and the media file " + a + " are the same file")) << made.output;
    EXPECT_TRUE(fileText(a) == mediaBytes) << "the media file was written";
    // A playlist stands for the items listed in it, so comparing only a.wav with the output would
    // miss this clash. The list given on the command line has to be compared too, and the message
    // calls it "the item" and not "the media file".
    std::string list = folder + "\\list.m3u";
    {
        FILE* f = std::fopen(list.c_str(), "wb");
        ASSERT_TRUE(f && std::fputs("a.wav\r\n", f) >= 0 && std::fclose(f) == 0);
    }
    ChildResult overList = host({"new-project", list, "--normal", list});
    EXPECT_EQ(overList.exitCode, 2) << overList.output;
    EXPECT_TRUE(contains(overList.output, "the project " + list + " and the item " + list + " are the same file"))
        << overList.output;
    EXPECT_EQ(fileText(list), "a.wav\r\n");
}

// The test system's /dev/full: every write fails with ENOSPC, which is
// ERROR_DISK_FULL to a Windows program.
TEST(Safety, AFullDiskIsNamedForEachOutput) {
    // Wine maps drive Z: to the root of the Unix file system by default, which is how a Windows
    // program reaches this device.
    const std::string full = "Z:\\dev\\full";
    // OPEN_EXISTING keeps the probe from creating a file where there is no such device. It writes
    // nothing, so it succeeds even though a write would fail, and it serves again at the end to
    // show the device is still there.
    auto opens = [&] {
        HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        return h != INVALID_HANDLE_VALUE && CloseHandle(h);
    };
    if (!opens()) GTEST_SKIP() << "no /dev/full here";
    std::string folder = freshFolder("safety-full");
    std::string a = folder + "\\a.wav", p = folder + "\\p.shpj", out = folder + "\\out.wav";
    ASSERT_TRUE(writeTaggedItem(a, 1, 4410, 44100));
    ASSERT_EQ(host({"new-project", p, "--normal", a}).exitCode, 0);
    // The wording differs by output: a WAV without a frame holds no audio, a log says how many
    // lines it kept, and a timeline is only called incomplete.
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{p, full}, "cannot write " + full + ": the disk is full; it holds no audio"},
        {{p, out, "--log", full}, "cannot write " + full + ": the disk is full; it is incomplete, holding the first 0 line(s)"},
        {{p, out, "--timeline", full}, "cannot write " + full + ": the disk is full; it is incomplete"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--seconds", "0.2", "--no-save"});
        ChildResult r = host(args);
        // A failed write exits with 1, unlike the refusals in the test above, which exit with 2
        // before anything is written.
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << "missing \"" << c.says << "\" in\n" << r.output;
    }
    EXPECT_TRUE(opens()) << "a device is never removed";
}

// A disk that fills in the middle of the audio: the file ends at the last
// whole frame written, its header says so, and close() names it incomplete.
TEST(Safety, AWavFileCutByAFullDiskStillReadsWhole) {
    std::string path = freshFolder("safety-wav-full") + "\\out.wav";
    const double rate = 1000;
    // A block is 700 frames, so the 20 blocks below offer 14,000 frames, well over the 6000 that
    // fit. The limit is therefore reached during the audio and not at its end.
    std::vector<float> left(700, 0.25f), right(700, -0.25f);
    WavFileSink sink;
    std::string whyNot;
    ASSERT_TRUE(sink.open(path.c_str(), rate, &whyNot)) << whyNot;
    // The header takes 58 bytes and a frame 8, two 32-bit samples. The limit is 58 + 48,000 + 5 =
    // 48,063 bytes, and the 5 odd bytes end inside a frame, so a sink that kept whatever fitted
    // would leave a torn one.
    sink.setWriteLimitForTests(58 + 8 * 6000 + 5);  // room for 6000 frames and a part of one
    bool ok = true;
    for (int i = 0; i < 20 && ok; ++i) ok = sink.writeBlock(left.data(), right.data(), int32_t(left.size()));
    EXPECT_FALSE(ok) << "the full disk stops the render";
    EXPECT_FALSE(sink.close(&whyNot));
    EXPECT_TRUE(contains(whyNot, "cannot write " + path + ": the disk is full; it is incomplete, holding the first"))
        << whyNot;
    std::string bytes;
    ASSERT_TRUE(readFile(path, &bytes));
    ASSERT_GE(bytes.size(), 58u);
    // Each byte goes through uint8_t first: where char is signed, a byte of 0x80 or more would
    // otherwise be sign-extended and set all the higher bits of the result.
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    // The three sizes must agree with the bytes on disk: offset 4 counts everything after the
    // first 8 bytes, 54 the audio bytes and 46 the frames. With 6000 frames kept, the file has
    // 48,058 bytes and the fields read 48,050, 48,000 and 6000.
    EXPECT_EQ((bytes.size() - 58) % 8, 0u) << "no part of a frame";
    EXPECT_EQ(le32(4), bytes.size() - 8);
    EXPECT_EQ(le32(54), bytes.size() - 58);
    EXPECT_EQ(le32(46), (bytes.size() - 58) / 8) << "the fact chunk's frames";
    // The bound is looser than the 6000 frames that fit, so the sink may lose some frames at the
    // cut but not most of the audio.
    EXPECT_GT(bytes.size(), 58u + 8 * 4000) << "what fitted is kept";
}

TEST(Safety, NumbersMustBePlainAndOptionsGivenOnce) {
    // Number forms that a C parser such as strtod would accept, hex, exponents, inf and a leading
    // space, must be refused. 0.00001 is plain but comes to 0.441 of a frame at 44,100 Hz. The
    // last two cases show that --log=b.log counts as a second --log, and that a repeated option is
    // reported as such even when its value is missing.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--seconds", "0x10"}, "--seconds 0x10: --seconds wants a length in seconds"},
        {{"--seconds", "1e3"}, "--seconds 1e3: --seconds wants"},
        {{"--seconds", "1e-300"}, "--seconds 1e-300: --seconds wants"},
        {{"--seconds", "inf"}, "--seconds inf: --seconds wants"},
        {{"--seconds", " 5"}, "--seconds  5: --seconds wants"},
        {{"--seconds", "0.00001"}, "--seconds 0.00001 is less than one frame at 44100 Hz"},
        {{"--seconds", "1", "--block", "1e3"}, "--block 1e3: --block wants a whole number"},
        {{"--seconds", "1", "--block", "512.0"}, "--block 512.0: --block wants a whole number"},
        {{"--seconds", "1", "--seed", "0x10"}, "--seed 0x10: --seed wants a whole number"},
        {{"--seconds", "1", "--rate", "+44100"}, "--rate +44100: --rate wants a whole number"},
        {{"--seconds", "5", "--seconds", "7"}, "render: --seconds is given twice; give it once"},
        {{"--seconds", "5", "--log", "a.log", "--log=b.log"}, "render: --log is given twice"},
        {{"--seconds", "5", "--seed", "1", "--seed"}, "render: --seed is given twice"},
    };
    for (const Case& c : cases) {
        // The test creates no p.shpj, so these complaints have to come from the command line
        // alone, before the project is opened.
        std::vector<std::string> args = {"render", "p.shpj", "out.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildResult r = host(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << "missing \"" << c.says << "\" in\n" << r.output;
    }
    // The on/off settings take exactly 0 or 1 and are not rounded, whether given by --param or
    // --norm: 0.7 is an error, not "on". The messages for the other parameters are checked only
    // for the part that quotes the bad number.
    struct Setting {
        const char* option;
        const char* value;
        const char* says;
    } settings[] = {
        {"--param", "Play=0.5", "--param Play=0.5: Play is 0 (off) or 1 (on)"},
        {"--param", "scupd=2", "--param scupd=2: scupd is 0 (off) or 1 (on)"},
        {"--norm", "Play=0.7", "--norm Play=0.7: Play is 0 (off) or 1 (on)"},
        {"--param", "IDint=0x10", "0x10 is not a number"},
        {"--param", "random=1e1", "1e1 is not a number"},
    };
    for (const Setting& s : settings) {
        ChildResult r = host({"new-project", "p.shpj", "--empty", s.option, s.value});
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(contains(r.output, s.says)) << "missing \"" << s.says << "\" in\n" << r.output;
    }
}

// What only the figures or the file name tell: whose project, how long.
TEST(Safety, MessagesNameTheFile) {
    std::string folder = freshFolder("safety-messages");
    std::string other = folder + "\\other.shpj";
    // 0x41424344 is 'ABCD' in the same packing, first character highest. The project is otherwise
    // well formed, so the ID is the only thing to complain about.
    ASSERT_TRUE(saveProject(other.c_str(), ProjectFile{0x41424344, encodeStateChunk(stateWith({}, {})), 0, ""}, nullptr));
    for (const char* command : {"show", "render"}) {
        std::vector<std::string> args = {command, other};
        // Render needs an output and a length as well; without them it could fail over its
        // arguments and never reach the project's ID.
        if (std::string(command) == "render") args.insert(args.end(), {folder + "\\out.wav", "--seconds", "1"});
        ChildResult r = host(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, other + " belongs to plug-in 'ABCD', not 'qzvt'")) << r.output;
    }
}

// The first call only measures. Because the length is passed explicitly, no terminating zero is
// counted, and n is exactly the string's size. Empty text makes both calls return 0 and gives an
// empty string.
std::string utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Characters that the system's ANSI code page lacks are replaced without notice, so the test below
// needs a code page that has the accented letters and the one-half sign it uses.
std::string ansi(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Without MB_ERR_INVALID_CHARS bad bytes would be replaced or dropped and the call would still
// succeed. It also returns 0 for a length of zero, hence the separate test for empty text.
bool validUtf8(const std::string& text) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0) > 0 ||
           text.empty();
}

// Names with accents, given in the ANSI code page as the system hands them
// over, come back as UTF-8 in every command's output and messages.
TEST(Utf8, EveryCommandPrintsUtf8) {
    const std::wstring cafe = L"Caf\u00e9";
    std::string folder = freshFolder("utf8-output") + "\\" + ansi(L"\u00e9t\u00e9");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string item = folder + "\\" + ansi(cafe) + ".wav", gone = folder + "\\" + ansi(L"Gon\u00e9") + ".wav";
    std::string project = folder + "\\" + ansi(cafe) + ".shpj", dll = folder + "\\" + ansi(cafe) + ".dll";
    ASSERT_TRUE(writeTaggedItem(item, 1, 22050, 44100));
    FILE* notWav = std::fopen(gone.c_str(), "wb");  // there, but it will not play
    ASSERT_TRUE(notWav && std::fputs("not a sound", notWav) >= 0 && std::fclose(notWav) == 0);
    // The info command prints the path of the DLL it is given, so the plug-in is copied under an
    // accented name to bring one into that output.
    ASSERT_TRUE(CopyFileA(pluginDllPath().c_str(), dll.c_str(), FALSE));
    const std::string folderUtf8 = utf8(L"\u00e9t\u00e9"), cafeUtf8 = utf8(cafe);
    // The order counts: new-project writes the project that show and the renders then read. It
    // holds one playable item and one that will not play, so a single render gives both an item
    // line and a warning.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string says;  // UTF-8
    } cases[] = {
        {"new-project", {"new-project", project, "--normal", item, gone}, 0, cafeUtf8 + ".shpj: 2 normal"},
        {"new-project's warning", {"new-project", project, "--normal", item, gone}, 0, utf8(L"Gon\u00e9.wav will not play")},
        {"show", {"show", project}, 0, "\\" + folderUtf8 + "\\" + cafeUtf8 + ".wav\n"},
        {"render's item lines", {"render", project, folder + "\\o.wav", "--seconds", "1", "--no-save"}, 0,
         cafeUtf8 + ".wav\tnormal\n"},
        {"render's warning", {"render", project, folder + "\\o.wav", "--seconds", "1", "--no-save"}, 0,
         utf8(L"\\Gon\u00e9.wav: ")},
        {"an error", {"render", project, folder + "\\" + ansi(L"no\u00ebl") + "\\o.wav", "--seconds", "1"}, 1,
         utf8(L"no\u00ebl\\o.wav: no such folder")},
        {"a usage error", {"render", project, "o.wav", "--seconds", ansi(L"\u00bd")}, 2, "--seconds " + utf8(L"\u00bd")},
        {"help", {"help", ansi(L"r\u00e9nder")}, 2, "no command named " + utf8(L"r\u00e9nder")},
        {"info", {"info", dll}, 0, "\\" + folderUtf8 + "\\" + cafeUtf8 + ".dll\n"},
        {"make-demo-media", {"make-demo-media", folder + "\\" + ansi(L"m\u00e9dia")}, 0, utf8(L"m\u00e9dia\\demo_")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These three commands run with exactly the arguments in the table, the others through
        // host(). A command added to the table goes through host() unless it is named here.
        ChildResult r = std::string(c.args[0]) == "info" || std::string(c.args[0]) == "help" ||
                                std::string(c.args[0]) == "make-demo-media"
                            ? runChild(hostExePath(), c.args)
                            : host(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        // Checked over the whole output, because the expected text could be right while another
        // line still carries ANSI bytes.
        EXPECT_TRUE(validUtf8(r.output)) << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << "missing \"" << c.says << "\" in\n" << r.output;
    }
}

// A tone that crosses zero every 50 frames, with one run of exactly 10 ms of
// zeros and one of 9 ms: only the first is silence anyone hears, and it is
// inside the media.
TEST(Silence, OnlyRunsOfTenMillisecondsCount) {
    std::string folder = freshFolder("silence-runs");
    std::string item = folder + "\\tone.wav", project = folder + "\\p.shpj";
    const int64_t frames = 44100;
    // Two values per frame, left then right, so frame i sits at 2i and 2i + 1.
    std::vector<double> samples(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        // A ramp from 0 to 0.49 that changes sign every 50 frames: frame 25 is 0.25 and frame 75
        // is -0.25. The single zeros where it crosses are far too short to count.
        double v = (i % 100 < 50 ? 1 : -1) * (i % 50) / 100.0;  // 0 at every 50th frame
        // At 44,100 Hz, 441 frames are exactly 10 ms and 397 are just over 9 ms. Frames 9999,
        // 10441, 29999 and 30397 are all nonzero in the ramp, so neither run is lengthened by a
        // neighbour; an end moved to 10450 would add that frame's own zero to the run.
        if ((i >= 10000 && i < 10441) || (i >= 30000 && i < 30397)) v = 0;
        samples[size_t(2 * i)] = v;
        samples[size_t(2 * i + 1)] = v;
    }
    WavLayout layout;
    layout.isFloat = true;
    layout.bits = 32;
    ASSERT_TRUE(writeWavFile(item.c_str(), layout, samples.data(), frames, nullptr));
    ASSERT_EQ(host({"new-project", project, "--normal", item}).exitCode, 0);
    ChildResult r = host({"render", project, folder + "\\out.wav", "--seconds", "1", "--no-save"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // One second is the item's whole length, so it is heard once and both runs lie inside it. Had
    // the 9 ms run counted, there would be 2 runs and about 0.019 s.
    EXPECT_TRUE(contains(r.output, "0.010 s of silence (1 run(s) of 10 ms or more: 0.010 s inside the media, 0.000 s "
                                   "between items)"))
        << r.output;

    std::string gone = folder + "\\gone.wav";
    ASSERT_TRUE(writeWavFile(gone.c_str(), layout, samples.data(), frames, nullptr));
    ChildResult none = host({"new-project", project, "--normal", gone});
    ASSERT_EQ(none.exitCode, 0) << none.output;
    // Deleted only after new-project has listed it, which leaves a project whose one item cannot
    // be opened. The render still writes its full length, but exits with 4 because all of it is
    // silence, counted as between items since none was heard.
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    ChildResult quiet = host({"render", project, folder + "\\out.wav", "--seconds", "1.5", "--no-save"});
    EXPECT_EQ(quiet.exitCode, 4) << quiet.output;
    EXPECT_TRUE(contains(quiet.output, "1.500 s of silence (1 run(s) of 10 ms or more: 0.000 s inside the media, 1.500 s "
                                       "between items)"))
        << quiet.output;
    // A file that holds no frames is refused like any unplayable file, and
    // named once.
    std::string empty = folder + "\\empty.wav";
    // A frame count of 0 writes a file with a header and no audio. It exists, so new-project
    // accepts it, and the refusal shows up at the render.
    ASSERT_TRUE(writeWavFile(empty.c_str(), layout, samples.data(), 0, nullptr));
    ASSERT_EQ(host({"new-project", project, "--normal", empty}).exitCode, 0);
    ChildResult unheard = host({"render", project, folder + "\\out.wav", "--seconds", "0.5", "--no-save"});
    EXPECT_EQ(unheard.exitCode, 4) << unheard.output;
    EXPECT_TRUE(contains(unheard.output, "the whole output is silence: no item could be played")) << unheard.output;
    EXPECT_TRUE(contains(unheard.output, "empty.wav: no audio frames")) << unheard.output;
}

// Runs against the items heard: a run inside one item, one across a gap
// between two items, one before the first and after the last.
TEST(Silence, RunsAreSplitBetweenTheMediaAndTheGaps) {
    // Only the two positions are set, as the split is a matter of where runs and items overlap.
    auto heard = [](int64_t start, int64_t end) {
        PlayedItem item;
        item.startFrame = start;
        item.endFrame = end;
        return item;
    };
    const std::vector<PlayedItem> items = {heard(100, 1000), heard(1200, 2000)};
    // Ends are exclusive, and inside plus between always adds up to the runs' length. The run 900
    // to 1300 has 100 frames in the first item, 200 in the gap and 100 in the second: 200 and 200.
    // In the third case 0 to 150 gives 50 inside and 100 before, and 1900 to 2500 gives 100 inside
    // and 500 after: 150 and 600.
    struct Case {
        const char* name;
        std::vector<SilenceRun> runs;
        int64_t inside, between;
    } cases[] = {
        {"inside one item", {{200, 400}}, 200, 0},
        {"across the gap", {{900, 1300}}, 200, 200},
        {"before the first and after the last", {{0, 150}, {1900, 2500}}, 150, 600},
        {"no runs", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SilenceSplit split = splitSilence(c.runs, items);
        EXPECT_EQ(split.insideMedia, c.inside) << c.name;
        EXPECT_EQ(split.betweenItems, c.between) << c.name;
    }
    // With no items heard there is nothing to overlap, so the whole run falls outside the media.
    SilenceSplit none = splitSilence({{0, 500}}, {});
    EXPECT_EQ(none.betweenItems, 500);
}

}  // namespace
