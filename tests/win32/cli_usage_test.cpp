// What the console program says: help and version, usage errors, values out
// of range, output files that cannot be made, new projects from folders and
// playlists, unplayable files, all-silence renders, seeded rotations and out
// of memory. Each command runs in a process of its own.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "host/cli/file_messages.h"
#include "host/project/project.h"
#include "host/render/render_progress.h"
#include "tests/win32/host_test_support.h"

namespace {

// Each case lists all the texts its output must hold. Help that was asked for ends with 0, and
// --version is answered even where the command's own arguments are missing. The --nrom case
// matters because --normal takes a list of items: a word that looks like an option must end the
// list and be refused, not be taken for one more file. A seed of -1 is refused rather than wrapped
// round to a large number.
TEST(Usage, HelpVersionAndUnknownWords) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<const char*> says;
    } cases[] = {
        {{"--help"}, 0, {"Commands:", "render", "new-project", "gui", "Host options", "Exit codes: 0 done", "5 out of memory"}},
        {{"-h"}, 0, {"Commands:"}},
        {{"help"}, 0, {"Commands:"}},
        {{"--version"}, 0, {"standin-host 1.1"}},
        {{"render", "--version"}, 0, {"standin-host 1.1"}},
        {{"help", "render"}, 0, {"usage: standin-host render PROJECT OUT.wav --seconds S", "4 the render was all"}},
        {{"help", "frobnicate"}, 2, {"no command named frobnicate"}},
        {{"render", "p.shpj", "out.wav", "--seconds", "1", "--bogus=3"}, 2,
         {"render: unknown option --bogus=3", "usage: standin-host render"}},
        {{"new-project", "p.shpj", "--normal", "a.wav", "--nrom", "random=1"}, 2, {"new-project: unknown option --nrom"}},
        {{"gui", "p.shpj", "--outfile", "x.wav"}, 2, {"gui: unknown option --outfile"}},
        {{"show"}, 2, {"show wants one project file", "usage: standin-host show PROJECT"}},
        {{"render", "p.shpj", "out.wav", "extra.wav", "--seconds", "1"}, 2, {"unexpected: extra.wav"}},
        {{"render", "p.shpj", "out.wav", "--seconds", "1", "--log"}, 2, {"render: --log wants a value"}},
        {{"render", "p.shpj", "out.wav", "--seconds", "1", "--seed", "-1"}, 2, {"--seed wants a whole number"}},
    };
    for (const Case& c : cases) {
        ChildResult r = runChild(hostExePath(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << "\n" << r.output;
        for (const char* part : c.says) EXPECT_TRUE(contains(r.output, part)) << "missing \"" << part << "\" in\n" << r.output;
    }
    // Without a command the same list of commands is printed, but with exit code 2, so that a
    // script which lost its arguments does not take the run for a success.
    ChildResult bare = runChild(hostExePath(), {});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(contains(bare.output, "Commands:")) << bare.output;
}

// Each command's help names every option the command takes, and the two
// ways of asking give the same text.
TEST(Usage, EachCommandsHelpListsItsOptions) {
    // The lists are kept by hand, and the test only looks for what stands in them. An option added
    // to a command is checked here only once its text is added to that command's row.
    struct Case {
        const char* command;
        std::vector<const char*> options;
    } cases[] = {
        {"render", {"--seconds S", "--block N", "--rate R", "--format f32|s24|s16", "--threaded", "--deterministic", "--seed N",
                    "--log FILE", "--timeline FILE.svg", "--no-save", "--partial", "--quiet", "--plugin DLL"}},
        {"new-project", {"--normal ITEM...", "--id ITEM...", "--param NAME=VALUE", "--norm NAME=VALUE",
                         "--raw-norm NAME=VALUE", "--empty", "--plugin DLL"}},
        {"gui", {"--out FILE.wav", "--seconds S", "--seed N", "--plugin DLL", "Needs a display"}},
        {"show", {"--plugin DLL"}},
        {"torture", {"--seed N", "--quick"}},
        {"info", {"--without NAME", "--verbose", "--ini FILE", "--no-contract-checks"}},
    };
    for (const Case& c : cases) {
        ChildResult asked = runChild(hostExePath(), {"help", c.command});
        ChildResult flagged = runChild(hostExePath(), {c.command, "--help"});
        EXPECT_EQ(asked.exitCode, 0) << asked.output;
        // Compared as whole texts, so the two ways of asking may not differ even in a line end.
        EXPECT_EQ(asked.output, flagged.output);
        for (const char* option : c.options)
            EXPECT_TRUE(contains(asked.output, option)) << c.command << " help lacks " << option << ":\n" << asked.output;
    }
}

// Plain values are checked against the parameter's own range, stored ones against 0 to 1, and the
// message has to name the range that was broken. Several cases lie just outside a limit, such as
// 0.4 under 0.5 minutes and 3000.5 over 3000 ms. The nan case needs handling of its own, because a
// NaN compares false with both limits and so slips past a plain test for too small or too large.
TEST(Usage, ValuesOutOfRangeAreRefusedNamingTheRange) {
    std::string folder = freshFolder("usage-range");
    std::string a = folder + "\\a.wav", project = folder + "\\p.shpj";
    ASSERT_TRUE(writeTaggedItem(a, 1, 1000, 44100));
    struct Case {
        const char* option;
        const char* setting;
        const char* says;
    } cases[] = {
        {"--norm", "random=1.5", "a stored value goes from 0 to 1"},
        {"--norm", "Xfade=-0.1", "a stored value goes from 0 to 1"},
        {"--param", "IDint=0.4", "IDint goes from 0.5 to 1200 min"},
        {"--param", "random=101", "random goes from 0 to 100 %"},
        {"--param", "Xfade=3000.5", "Xfade goes from 0 to 3000 ms"},
        {"--param", "Play=2", "Play is 0 (off) or 1 (on)"},
        {"--param", "random=lots", "lots is not a number"},
        {"--norm", "random=nan", "nan is not a number"},
    };
    for (const Case& c : cases) {
        ChildResult r = host({"new-project", project, "--normal", a, c.option, c.setting});
        EXPECT_EQ(r.exitCode, 2) << c.setting << "\n" << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << "missing \"" << c.says << "\" in\n" << r.output;
    }
    // All the cases share this one path in a fresh folder, so a single look after the loop shows
    // that none of them left a project behind.
    EXPECT_EQ(GetFileAttributesA(project.c_str()), INVALID_FILE_ATTRIBUTES) << "no project made from a refused line";

    // --raw-norm stores a number as it is given, without the range check, so a project can carry
    // values such as -7, 1e30 or a NaN. In the same command --param Xfade=3000 sits exactly on its
    // upper limit and must be accepted; it is stored as 1.
    ChildResult raw = host({"new-project", project, "--normal", a, "--raw-norm", "random=-7", "--raw-norm", "Play=1e30",
                            "--raw-norm", "IDint=nan", "--param", "Xfade=3000", "--norm", "scupd=0"});
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    PluginState state = savedState(project);
    ASSERT_EQ(state.params.size(), 5u);
    // The positions follow the plug-in's order, not the command line: Play is 0, Xfade 1, IDint 2,
    // random 3 and scupd 4. IDint is tested with isnan because a NaN is not equal even to itself.
    EXPECT_EQ(state.params[3], -7.0f);
    EXPECT_EQ(state.params[0], 1e30f);
    EXPECT_EQ(state.params[1], 1.0f);
    EXPECT_TRUE(std::isnan(state.params[2]));
    EXPECT_EQ(state.params[4], 0.0f);
}

// An output that cannot be written must be found before any audio is rendered, so that a long
// render is not lost at its end. The check must also have no effect of its own: the earlier output
// and the project have to keep their bytes when the command is refused.
TEST(Usage, OutputFilesAreCheckedBeforeTheRender) {
    std::string folder = freshFolder("usage-outputs");
    std::string a = folder + "\\a.wav", project = folder + "\\p.shpj", out = folder + "\\out.wav";
    std::string gone = folder + "\\no-such-folder";
    ASSERT_TRUE(writeTaggedItem(a, 1, 44100, 44100));
    ASSERT_EQ(host({"new-project", project, "--normal", a}).exitCode, 0);
    // The text stands in for the result of an earlier run. Opening this file for writing as part
    // of the check would empty it, and the comparison in the loop would show that.
    ASSERT_TRUE(writeBytes(out, "an earlier render"));
    std::string projectBefore = fileText(project);
    struct Case {
        std::vector<std::string> extra;
        std::string says;
    } cases[] = {
        {{"--log", gone + "\\play.log"}, "cannot create " + gone + "\\play.log: no such folder"},
        {{"--timeline", gone + "\\t.svg"}, "cannot create " + gone + "\\t.svg: no such folder"},
        {{"--log", folder}, "cannot write " + folder + ": it is a folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", project, out, "--seconds", "0.5"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ChildResult r = host(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << "missing \"" << c.says << "\" in\n" << r.output;
        EXPECT_FALSE(contains(r.output, "rendered")) << "refused before rendering:\n" << r.output;
        EXPECT_EQ(fileText(out), "an earlier render") << "the check leaves an existing file alone";
        EXPECT_EQ(fileText(project), projectBefore);
    }
    // The main outputs get the same message as the extra ones: the WAV of render, and the project
    // file that new-project writes.
    ChildResult wav = host({"render", project, gone + "\\out.wav", "--seconds", "0.5"});
    EXPECT_EQ(wav.exitCode, 1);
    EXPECT_TRUE(contains(wav.output, "cannot create " + gone + "\\out.wav: no such folder")) << wav.output;
    ChildResult made = host({"new-project", gone + "\\p.shpj", "--normal", a});
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_TRUE(contains(made.output, "cannot create " + gone + "\\p.shpj: no such folder")) << made.output;
}

// Folders are searched with their subfolders, in name order, for media files
// only; playlists give their entries, relative ones from the playlist's folder.
TEST(Usage, NewProjectExpandsFoldersAndPlaylists) {
    std::string folder = freshFolder("usage-items");
    std::string media = folder + "\\media";
    // CreateDirectoryA makes one level at a time, so each parent has to stand before its subfolder
    // in this list.
    for (const char* sub : {"\\media", "\\media\\b-sub", "\\media\\.hidden", "\\lists"})
        ASSERT_TRUE(CreateDirectoryA((folder + sub).c_str(), nullptr));
    // What the search must find is A.WAV with its extension in capitals, c.wav, and inner.wav one
    // level down. The file inside .hidden and the file .dot.wav are real media too, but their
    // names start with a dot and they must be left out.
    for (const char* name : {"\\c.wav", "\\A.WAV", "\\b-sub\\inner.wav", "\\.hidden\\secret.wav", "\\.dot.wav"})
        ASSERT_TRUE(writeTaggedItem(media + name, 1, 100, 44100)) << name;
    ASSERT_TRUE(writeBytes(media + "\\notes.txt", "not media"));
    ASSERT_TRUE(writeBytes(media + "\\noextension", "not media"));
    // The playlist opens with a byte order mark and mixes both kinds of line end. c.wav comes
    // before any category line, so it goes to the queue of the option that named the list.
    // Category 1 sends A.WAV to the ID queue, the entry after category 7 lands in neither queue,
    // and category 0, written after two blanks, sends the folder b-sub to the normal queue, where
    // it is searched like any folder.
    ASSERT_TRUE(writeBytes(folder + "\\lists\\show.m3u8",
                          "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,first\r\n..\\media\\c.wav\r\n\r\n"
                          "#SEMBROLINAT_CAT=1\r\n" + media + "\\A.WAV\r\n#sembrolinat_cat=7\r\nskipped.wav\r\n"
                          "  #SEMBROLINAT_CAT=0\n..\\media\\b-sub\n"));
    std::string project = folder + "\\p.shpj";
    // The folder is given with a slash at its end, yet the stored paths must show a single
    // backslash between the folder and the name.
    ChildResult r = host({"new-project", project, "--normal", media + "/", "--id", folder + "\\lists\\show.m3u8"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    PluginState state = savedState(project);
    // Entries found beside the playlist are its folder and the entry, as the
    // plug-in's reader stores them.
    std::string besideList = folder + "\\lists\\..\\media";
    // The folder b-sub is sorted among the files by its name, so its content comes between A.WAV
    // and c.wav. inner.wav appears twice, once through the folder and once through the playlist:
    // the two spellings of its path are not merged. The playlist's entry comes last, after the
    // items of --normal.
    EXPECT_EQ(state.queues[0], (std::vector<std::string>{media + "\\A.WAV", media + "\\b-sub\\inner.wav", media + "\\c.wav",
                                                         besideList + "\\b-sub\\inner.wav"}));
    EXPECT_EQ(state.queues[1], (std::vector<std::string>{besideList + "\\c.wav", media + "\\A.WAV"}));

    // A playlist that cannot be read stops the command with 1, unlike a media file that will not
    // play, which only brings a warning.
    ChildResult missing = host({"new-project", project, "--normal", folder + "\\lists\\none.m3u"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(contains(missing.output, "cannot read playlist " + folder + "\\lists\\none.m3u: no such file"))
        << missing.output;
}

TEST(Usage, NewProjectRefusesAProjectWithoutItems) {
    std::string folder = freshFolder("usage-empty");
    ASSERT_TRUE(CreateDirectoryA((folder + "\\nothing").c_str(), nullptr));
    ASSERT_TRUE(writeBytes(folder + "\\comments.m3u", "#EXTM3U\r\n# only comments\r\n"));
    std::string project = folder + "\\p.shpj";
    // Three ways to end up with nothing: no item option at all, an empty folder, and a playlist of
    // comments only. The first entry spells out the vector type, from which the braced lists after
    // it take theirs.
    for (const std::vector<std::string>& items :
         {std::vector<std::string>{}, {"--normal", folder + "\\nothing"}, {"--id", folder + "\\comments.m3u"}}) {
        std::vector<std::string> args = {"new-project", project};
        args.insert(args.end(), items.begin(), items.end());
        ChildResult r = host(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(contains(r.output, "no items to put in the project")) << r.output;
    }
    EXPECT_EQ(GetFileAttributesA(project.c_str()), INVALID_FILE_ATTRIBUTES);
    // With --empty the same outcome is asked for on purpose, so the project is written, with both
    // queues empty.
    ChildResult empty = host({"new-project", project, "--empty"});
    ASSERT_EQ(empty.exitCode, 0) << empty.output;
    PluginState state = savedState(project);
    EXPECT_TRUE(state.queues[0].empty() && state.queues[1].empty());
}

// The plug-in asks again for a file it could not open at every idle call.
TEST(Usage, AnUnplayableFileIsReportedOnceAndSummed) {
    std::string folder = freshFolder("usage-missing");
    std::string a = folder + "\\a.wav", gone = folder + "\\gone.wav", project = folder + "\\p.shpj";
    ASSERT_TRUE(writeTaggedItem(a, 1, 22050, 44100));
    // The file has to exist while both projects are made and is deleted only afterwards, so that
    // it goes missing between new-project and render.
    ASSERT_TRUE(writeTaggedItem(gone, 2, 100, 44100));
    ASSERT_EQ(host({"new-project", project, "--normal", gone, a, "--param", "random=0"}).exitCode, 0);
    std::string onlyGone = folder + "\\only-gone.shpj";
    ASSERT_EQ(host({"new-project", onlyGone, "--normal", gone}).exitCode, 0);
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    ChildResult r = host({"render", project, folder + "\\out.wav", "--seconds", "2", "--no-save"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(occurrences(r.output, "cannot play " + gone + ":"), 1) << r.output;
    // The summary counts plays, not different files: a.wav lasts 22050 frames, half a second, so 2
    // seconds hold it four times. The missing file counts as one, however often the plug-in asked
    // for it.
    EXPECT_TRUE(contains(r.output, "summary: 4 item(s) played, 1 file(s) could not be opened")) << r.output;

    // With nothing but the missing file in the queue the render still runs its full 1.5 seconds,
    // but ends with 4 in place of 0, so a script can tell an all-silent file from a good one.
    ChildResult quiet = host({"render", onlyGone, folder + "\\out.wav", "--seconds", "1.5", "--no-save"});
    EXPECT_EQ(quiet.exitCode, 4) << quiet.output;
    EXPECT_TRUE(contains(quiet.output, "summary: 0 item(s) played, 1 file(s) could not be opened")) << quiet.output;
    EXPECT_TRUE(contains(quiet.output, "1.500 s of silence")) << quiet.output;
    EXPECT_TRUE(contains(quiet.output, "the whole output is silence: no item could be played")) << quiet.output;
    EXPECT_EQ(occurrences(quiet.output, "cannot play"), 1) << quiet.output;
}

// A file without frames, an empty file and a file whose name lies about its
// content: the first two are reported once each, the third plays.
TEST(Usage, FilesWithoutFramesAreReportedOnceAndDisguisedOnesPlay) {
    std::string folder = freshFolder("usage-no-frames");
    std::string a = folder + "\\a.wav", none = folder + "\\none.wav", empty = folder + "\\empty.mp3",
                disguised = folder + "\\really-wav.mp3", project = folder + "\\p.shpj";
    ASSERT_TRUE(writeTaggedItem(a, 1, 22050, 44100));
    // A WAV with a proper format but no frames. It can be read as a file, which is why its message
    // differs from that of the file of zero bytes.
    ASSERT_TRUE(writeTaggedItem(none, 2, 0, 44100));
    ASSERT_TRUE(writeTaggedItem(disguised, 3, 22050, 44100));
    ASSERT_TRUE(writeBytes(empty, ""));
    ChildResult made = host({"new-project", project, "--normal", none, empty, disguised, a, "--param", "random=0"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_TRUE(contains(made.output, none + " will not play: no audio frames")) << made.output;
    EXPECT_TRUE(contains(made.output, empty + " will not play: an empty file")) << made.output;
    ChildResult r = host({"render", project, folder + "\\out.wav", "--seconds", "2", "--no-save"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(occurrences(r.output, "cannot play " + none + ": no audio frames"), 1) << r.output;
    EXPECT_EQ(occurrences(r.output, "cannot play " + empty + ": an empty file"), 1) << r.output;
    EXPECT_EQ(occurrences(r.output, "cannot play " + disguised), 0) << r.output;
    // The two files that play last half a second each, so 2 seconds hold each of them twice: four
    // plays. The other two must add neither a play nor silence that would push one of these out.
    EXPECT_TRUE(contains(r.output, "summary: 4 item(s) played, 2 file(s) could not be opened")) << r.output;
}

TEST(Usage, TheSameSeedGivesTheSameRotation) {
    std::string folder = freshFolder("usage-seed");
    std::vector<std::string> items;
    // The items last from 0.1 to 0.15 seconds. Even if all of them were the longest, 6 seconds
    // would take 40 plays, so a log of more than 30 lines is certain, and two seeds have next to
    // no chance of giving the same order all the way.
    for (int i = 0; i < 6; ++i) {
        items.push_back(folder + "\\item" + std::to_string(i) + ".wav");
        ASSERT_TRUE(writeTaggedItem(items.back(), i + 1, 4410 + 441 * i, 44100));
    }
    std::string project = folder + "\\p.shpj";
    std::vector<std::string> made = {"new-project", project, "--normal"};
    made.insert(made.end(), items.begin(), items.end());
    made.insert(made.end(), {"--param", "random=100"});
    ASSERT_EQ(host(made).exitCode, 0);
    // The log is named after the seed, so both runs with 1234 write the same file. That works
    // because each call returns the text before the next one starts. --no-save makes every run
    // begin with the same queue.
    auto playLog = [&](const char* seed) {
        std::string log = folder + "\\play-" + seed + ".log";
        ChildResult r = host({"render", project, folder + "\\out.wav", "--seconds", "6", "--no-save",
                              "--seed", seed, "--log", log});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return fileText(log);
    };
    std::string first = playLog("1234"), again = playLog("1234"), other = playLog("98765");
    EXPECT_GT(occurrences(first, "\n"), 30) << first;
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST(Usage, RunningOutOfMemoryHasItsOwnExitCode) {
    // 100 million one-byte paths: 500 MB on disk, far more than a 32-bit
    // process can hold once each is a string of its own.
    std::string project = freshFolder("usage-memory") + "\\huge.shpj";
    HANDLE file = CreateFileA(project.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The entries go out in 500 writes of 200000 each, so this test itself holds only about 1 MB
    // at a time.
    const uint32_t entries = 100000000, perBuffer = 200000;
    // The chunk length covers the parameter count, five floats, the current queue, the entries at
    // 5 bytes each and two closing words: 500000036 bytes, which still fits in 32 bits. The first
    // four words of the file stand before the chunk and are not counted. The sum must match what
    // is written below, or the file would no longer be a well-formed project.
    const uint32_t chunkBytes = 4 + 5 * 4 + 4 + entries * 5 + 4 + 4;
    uint32_t head[4 + 7] = {0x4a504853, 1, 0x717a7674, chunkBytes, 5};  // "SHPJ", version, 'qzvt', chunk length
    const float params[5] = {1.0f, 0.1f, 0.1f, 0.5f, 1.0f};
    // Copied as bytes, because assigning the floats to the integer array would convert them, and
    // 0.1 would become 0.
    std::memcpy(&head[5], params, sizeof params);
    head[10] = 0xffffffffu;  // no current queue
    std::vector<uint8_t> run(perBuffer * 5);
    // One entry is a little-endian length of 1 and the letter: the bytes 1, 0, 0, 0, 'a'. The
    // three zeros come from the vector, which starts out zeroed.
    for (uint32_t i = 0; i < perBuffer; ++i) run[i * 5] = 1, run[i * 5 + 4] = 'a';
    const uint32_t tail[2] = {0, 0};
    DWORD written = 0;
    bool ok = WriteFile(file, head, sizeof head, &written, nullptr);
    for (uint32_t n = 0; ok && n < entries / perBuffer; ++n) ok = WriteFile(file, run.data(), DWORD(run.size()), &written, nullptr);
    ok = ok && WriteFile(file, tail, sizeof tail, &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(ok);
    ChildResult r = host({"show", project});
    // Deleted as soon as the program is done with it, so the half gigabyte is gone whatever the
    // checks below find.
    DeleteFileA(project.c_str());
    // Failure texts are cut to 2000 characters, since show lists the items of a project and this
    // one has 100 million.
    EXPECT_EQ(r.exitCode, 5) << r.output.substr(0, 2000);
    EXPECT_TRUE(contains(r.output, "standin-host: out of memory")) << r.output.substr(0, 2000);
}

// The crash happens in the child process, so the tests go on. The host has to turn it into exit
// code 6 and name both the exception and the DLL; 0xc000001d is the Windows code for an illegal
// instruction.
TEST(Usage, ACrashInThePlugInIsNamedWithItsOwnExitCode) {
    ChildResult r = runChild(hostExePath(), {"info", fakePluginPath("fake_crash_main.dll")});
    EXPECT_EQ(r.exitCode, 6) << r.output;
    EXPECT_TRUE(contains(r.output, "standin-host: crashed: exception 0xc000001d")) << r.output;
    EXPECT_TRUE(contains(r.output, "fake_crash_main.dll")) << r.output;
}

TEST(Usage, GuiWithoutADisplaySaysSo) {
    std::string folder = freshFolder("usage-gui");
    std::string project = folder + "\\p.shpj";
    ASSERT_EQ(host({"new-project", project, "--empty"}).exitCode, 0);
    char display[256] = "";
    bool had = GetEnvironmentVariableA("DISPLAY", display, sizeof display) > 0;
    // Passing null removes the variable from this process, and the child inherits the environment
    // as it is now. It has to be put back before the checks, because later tests run in this same
    // process.
    SetEnvironmentVariableA("DISPLAY", nullptr);
    ChildResult r = host({"gui", project, "--seconds", "1"});
    if (had) SetEnvironmentVariableA("DISPLAY", display);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "no display: gui needs a window system")) << r.output;
}

TEST(Usage, PathsInMessagesAreEscapedAndShortened) {
    // Control characters are shown as \n, \t, \r or \x and two hex digits, so a path always stays
    // on one line of output. Backslashes are left as they are, and so are the bytes of UTF-8
    // letters.
    struct Case {
        std::string path;
        std::string shown;
    } cases[] = {
        {"C:\\media\\plain.wav", "C:\\media\\plain.wav"},
        {"C:\\a\nb\tc\rd\x01\x7f.wav", "C:\\a\\nb\\tc\\rd\\x01\\x7f.wav"},
        {"C:\\caf\xC3\xA9.wav", "C:\\caf\xC3\xA9.wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(shownPath(c.path), c.shown);

    std::string longPath = "C:\\" + std::string(4 << 20, 'x') + "\\end.wav";
    std::string shown = shownPath(longPath);
    // The 40 spare bytes are room for the marker in the middle: "...(4194315 bytes)..." takes 21.
    // The marker gives the length of the whole path, and both ends are kept so that the drive and
    // the file name can still be read.
    EXPECT_LE(shown.size(), kShownPathBytes + 40);
    EXPECT_EQ(shown.compare(0, 3, "C:\\"), 0);
    EXPECT_TRUE(contains(shown, "...(" + std::to_string(longPath.size()) + " bytes)...")) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 8), "\\end.wav");

    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";  // never cut inside a character
    std::string cut = shownPath(accents);
    size_t dots = cut.find("...(");
    ASSERT_NE(dots, std::string::npos);
    // Every character here takes two bytes, so an even number of bytes before the marker means
    // that the cut fell between characters. The next check does the same for the part after the
    // marker, skipping the four characters that close it.
    EXPECT_EQ(dots % 2, 0u);
    EXPECT_EQ((cut.size() - cut.find(")...") - 4) % 2, 0u);
}

TEST(Usage, ProgressTexts) {
    // The fields are frames done, frames in total, the rate and the seconds spent so far. Here 10
    // of 20 seconds are done, which fills 10 of the 20 cells. After only 0.1 s of work no speed or
    // time left is shown.
    RenderProgress half{441000, 882000, 44100.0, 0.1};
    EXPECT_EQ(progressBarText(half), "[##########..........]  50.0%  00:10 / 00:20");
    EXPECT_EQ(progressLineText(half), "render: 50% (00:10.000 of 00:20.000)");
    // 10 seconds of audio in 2 seconds of work is 5.0x, and the other 10 seconds at that speed
    // take 2 more.
    RenderProgress timed{441000, 882000, 44100.0, 2.0};
    EXPECT_EQ(progressLineText(timed), "render: 50% (00:10.000 of 00:20.000), 5.0x real time, 2 s left");
    // 300 of 6000 seconds is 5%, one cell. 300 / 2 gives 150x, shown without a decimal, and the
    // 5700 seconds that remain take 38. Minutes run on past 59, so the total reads 100:00.
    RenderProgress fast{44100 * 300, 44100 * 6000, 44100.0, 2.0};
    EXPECT_EQ(progressBarText(fast), "[#...................]   5.0%  05:00 / 100:00  150x real time  38 s left");
    // The LL is needed: 44100 times 86400 is about 3.8 billion, too much for a 32-bit int. At most
    // 79 characters keeps the bar within one line of an 80-column console.
    RenderProgress longest{44100LL * 86399, 44100LL * 86400, 44100.0, 0.5};  // a day at 172799x
    EXPECT_LE(progressBarText(longest).size(), 79u) << progressBarText(longest);
    // Only the first 30 characters are compared, up to the blank after the percentage; the rest of
    // the text is left open.
    RenderProgress done{882000, 882000, 44100.0, 1.0};
    EXPECT_EQ(progressBarText(done).substr(0, 30), "[####################] 100.0% ");
}

}  // namespace
