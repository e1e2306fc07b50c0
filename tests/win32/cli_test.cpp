// The console program as a user runs it: info, new-project, show and render,
// each in a process of its own.
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "host/media/stereo_clip.h"
#include "host/media/wav_reader.h"
#include "host/project/project.h"
#include "tests/win32/host_test_support.h"

namespace {

// Splits at each newline. A newline at the very end adds no empty last entry, so "a\nb\n" gives
// two lines, while an empty line in the middle is kept. The log checks compare the whole list, so
// an entry too many in a log fails them as surely as a wrong one.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Text without a final newline: the end becomes the text's size, which puts the next start
        // one past it and stops the loop after this last piece.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The rendered file as float samples, read with the host's own WAV reader.
bool readRender(const std::string& path, std::vector<float>* left, std::vector<float>* right) {
    std::string bytes;
    if (!readFile(path, &bytes)) return false;
    StereoClip clip;
    if (!decodeWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &clip, nullptr)) return false;
    // assign replaces what the vectors held, so a test can read a second render into the same
    // pair. The copy has to come before releaseClip, because the clip's sample pointers must not
    // be used after it.
    left->assign(clip.left, clip.left + clip.frames);
    right->assign(clip.right, clip.right + clip.frames);
    releaseClip(&clip);
    return true;
}

// The parts are compared with their column spacing, so a change in the layout of the listing fails
// here just as a changed value does. The texts beside the numbers are the same bytes read as
// letters: 0x56, 0x73, 0x74 and 0x50 are V, s, t and P.
TEST(Commands, InfoShowsWhatThePluginReports) {
    ChildResult r = runChild(hostExePath(), {"info", pluginDllPath()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* part : {"magic         0x56737450 (VstP)", "numParams     5", "numInputs     0", "numOutputs    2",
                             "flags         48", "uniqueID      'qzvt'", "version       1100", "effect name   Sembrolinator",
                             "vendor        Brintu", "category      1", "canDo hasBrintuExtensions    0xbeef0000",
                             "canDo hasBrintuViewAsConfig  0xbeef0000", "canDo noSuchCapability       0x00000000",
                             "display texts: 1, 10.0, 10.0, 50, 1"})
        EXPECT_TRUE(contains(r.output, part)) << "missing \"" << part << "\" in\n" << r.output;
    EXPECT_FALSE(contains(r.output, "\r\n")) << "plain line ends";
}

// Exit code 1 is for a plug-in that cannot be used, 2 for a command line that cannot be followed.
// The two --without cases show where the line runs: holding back a function the host knows lets
// main run and refuse, which gives 1, while a name the host does not know is a usage error and
// gives 2.
TEST(Commands, InfoFailsClearly) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"info", pluginDllPath() + ".missing"}, 1, "no such file"},
        {{"info", hostExePath()}, 1, "no export named \"main\""},
        {{"info", pluginDllPath(), "--without", "PCM_Source_CreateFromFile"}, 1,
         "main returned null (it refused this host); switched off in this host: PCM_Source_CreateFromFile"},
        {{"info", pluginDllPath(), "--without", "NoSuchFunction"}, 2, "no function named NoSuchFunction"},
        {{"info"}, 2, "usage: standin-host info"},
        {{"frobnicate"}, 2, "unknown command frobnicate"},
    };
    for (const Case& c : cases) {
        ChildResult r = runChild(hostExePath(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << "missing \"" << c.says << "\" in\n" << r.output;
    }
}

// The three functions are held back in one run, so the plug-in has to manage without all of them
// together. Holding back PCM_Source_CreateFromFile, as in the test above, makes main return null
// instead. The display texts must be the same as with the complete host.
TEST(Commands, InfoWithoutTheOptionalFunctionsStillWorks) {
    ChildResult r = runChild(hostExePath(), {"info", pluginDllPath(), "--without", "GetMainHwnd", "--without",
                                             "IsMediaExtension", "--without", "get_ini_file"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "display texts: 1, 10.0, 10.0, 50, 1")) << r.output;
}

TEST(Commands, NewProjectTakesPlainAndNormalisedValues) {
    std::string folder = freshFolder("cli-new");
    std::string a = folder + "\\a.wav", project = folder + "\\p.shpj";
    ASSERT_TRUE(writeTaggedItem(a, 1, 1000, 44100));
    // Eleven bytes of text under a .wav name. new-project warns about such a file but still exits
    // with 0 and keeps it in the queue, as the check of queues[0] below requires.
    std::string notWav = folder + "\\not.wav";
    FILE* text = std::fopen(notWav.c_str(), "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("not a sound", text);
    std::fclose(text);
    // --param takes a value in the unit shown to the user, --norm the stored one from 0 to 1:
    // Xfade=0.5 is half of 3000 ms, so 1500.0 ms is printed. The name play in small letters is
    // accepted too.
    ChildResult r = host({"new-project", project, "--normal", a, notWav, "--id", a, "--param",
                          "IDint=1", "--param", "random=20", "--norm", "Xfade=0.5", "--param", "play=0"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "2 normal and 1 ID item(s)")) << r.output;
    EXPECT_TRUE(contains(r.output, "not.wav will not play")) << r.output;
    EXPECT_TRUE(contains(r.output, "IDint    1.0 min")) << r.output;
    EXPECT_TRUE(contains(r.output, "Xfade    1500.0 ms")) << r.output;

    ProjectFile saved;
    PluginState state;
    ASSERT_TRUE(loadProject(project.c_str(), &saved, nullptr));
    EXPECT_EQ(saved.uniqueID, 0x717a7674);
    ASSERT_TRUE(decodeStateChunk(saved.chunk, &state, nullptr));
    ASSERT_EQ(state.params.size(), 5u);
    // Values are stored in the plug-in's order, not that of the command line: play, Xfade, IDint,
    // random, and a fifth that this command leaves at 1. IDint runs from 0.5 to 1200 minutes, so 1
    // minute is stored as 0.5 / 1199.5, about 0.000417, and random=20 as 0.2. The comparisons are
    // exact, so the host has to arrive at the very same float.
    EXPECT_EQ(state.params[0], 0.0f);
    EXPECT_EQ(state.params[1], 0.5f);
    EXPECT_EQ(state.params[2], float((1 - 0.5) / (1200 - 0.5)));
    EXPECT_EQ(state.params[3], 0.2f);
    EXPECT_EQ(state.params[4], 1.0f);
    EXPECT_EQ(state.currentQueue, -1);
    EXPECT_EQ(state.queues[0], (std::vector<std::string>{a, notWav}));
    // The same file may stand in both queues: each option fills its own list, and nothing is
    // dropped as a duplicate.
    EXPECT_EQ(state.queues[1], std::vector<std::string>{a});

    ChildResult bad = host({"new-project", project, "--normal", a, "--param", "loudness=3"});
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
    EXPECT_TRUE(contains(bad.output, "bad parameter setting \"loudness=3\"")) << bad.output;
}

// Three items with random 0: a render that ends while the third plays saves
// the queue as the rotation left it, and the next render carries on there.
TEST(Commands, RenderWritesTheAudioLogAndTimelineAndCarriesOn) {
    const uint32_t rate = 44100;
    std::string folder = freshFolder("cli-render");
    std::vector<std::string> items;
    const int64_t frames[3] = {30000, 20000, 25000};
    for (int i = 0; i < 3; ++i) {
        items.push_back(folder + "\\item" + std::to_string(i + 1) + ".wav");
        ASSERT_TRUE(writeTaggedItem(items.back(), i + 1, frames[i], rate));
    }
    std::string project = folder + "\\p.shpj", out = folder + "\\out.wav", log = folder + "\\play.log",
                svg = folder + "\\timeline.svg";
    ChildResult made = host({"new-project", project, "--normal", items[0], items[1], items[2], "--param", "random=0"});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    // With blocks of 500 this is 120 whole blocks, and the joins at 30000 and 50000 fall on block
    // edges. The seconds go over as text with six decimals, 1.360544, which times 44100 is
    // 59999.99, so the program must round to the nearest frame to give the 60000 expected below.
    const int64_t total = 60000;  // item 1, item 2, then 10000 frames of item 3
    ChildResult r = host({"render", project, out, "--seconds", std::to_string(double(total) / rate), "--block", "500",
                          "--log", log, "--timeline", svg});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "00:00.000\t" + items[0] + "\tnormal")) << r.output;
    std::vector<float> left, right;
    ASSERT_TRUE(readRender(out, &left, &right));
    ASSERT_EQ(int64_t(left.size()), total);
    EXPECT_EQ(firstMismatch(left, right, {{1, frames[0]}, {2, frames[1]}, {3, total - frames[0] - frames[1]}}), "");

    std::string logText, svgText;
    ASSERT_TRUE(readFile(log, &logText));
    // Start times are frames divided by the rate, rounded to the millisecond: 30000 / 44100 =
    // 0.6803 gives 00:00.680, and 50000 / 44100 = 1.1338 gives 00:01.134, where cutting off would
    // give 1.133.
    EXPECT_EQ(lines(logText),
              (std::vector<std::string>{"# start\tpath\tqueue\tname", "00:00.000\t" + items[0] + "\tnormal\titem1.wav",
                                        "00:00.680\t" + items[1] + "\tnormal\titem2.wav",
                                        "00:01.134\t" + items[2] + "\tnormal\titem3.wav"}));
    ASSERT_TRUE(readFile(svg, &svgText));
    EXPECT_TRUE(contains(svgText, "<svg")) << svgText;
    EXPECT_TRUE(contains(svgText, ">item2</text>")) << svgText;
    EXPECT_TRUE(contains(svgText, "3 items (0 ID)")) << svgText;

    ChildResult shown = host({"show", project});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    // Items 1 and 2 have moved to the back in the order they played. Item 3 was still playing when
    // the render ended, so it stays at the front.
    EXPECT_TRUE(contains(shown.output, "normal queue: 3 item(s)\n  " + items[2] + "\n  " + items[0] + "\n  " + items[1]))
        << shown.output;

    // 0.8 s is 35280 frames: all 25000 of item 3, from its first frame and not from where the last
    // render broke off, then 10280 of item 1. Item 1 therefore starts at 25000 / 44100 = 0.567 s.
    // The log keeps its name, and the check below allows only the lines of this run, so the file
    // has to be replaced and not added to.
    ChildResult again = host({"render", project, out, "--seconds", "0.8", "--log", log, "--threaded"});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    ASSERT_TRUE(readFile(log, &logText));
    EXPECT_EQ(lines(logText), (std::vector<std::string>{"# start\tpath\tqueue\tname",
                                                        "00:00.000\t" + items[2] + "\tnormal\titem3.wav",
                                                        "00:00.567\t" + items[0] + "\tnormal\titem1.wav"}))
        << "the second run, on its audio thread, starts where the first left the rotation";
    ASSERT_TRUE(readRender(out, &left, &right));
    EXPECT_EQ(firstMismatch(left, right, {{3, frames[2]}, {1, int64_t(left.size()) - frames[2]}}), "");
}

// The default render is one thread with idle at fixed blocks: the same
// project, seed and options give the same bytes, 16-bit dither included.
// --threaded drives the plug-in from an audio thread as a workstation does.
TEST(Commands, RenderIsTheSameFileAtEveryRunUnlessThreaded) {
    const uint32_t rate = 44100;
    std::string folder = freshFolder("cli-same");
    std::vector<std::string> made = {"new-project", folder + "\\p.shpj", "--param", "random=100", "--param", "Xfade=50",
                                     "--normal"};
    for (int i = 0; i < 4; ++i) {
        std::string item = folder + "\\item" + std::to_string(i + 1) + ".wav";
        ASSERT_TRUE(writeTaggedItem(item, i + 1, 3000 + 1700 * i, rate));
        made.push_back(item);
    }
    ASSERT_EQ(host(made).exitCode, 0);
    // Renders the same project under its own output name and returns the file's bytes. --no-save
    // is what makes the runs comparable: a saved project would hand the next run a queue that has
    // already been rotated. Blocks of 333 do not divide the 88200 frames (264 blocks leave 288),
    // so the exact size checked below covers an uneven end as well.
    auto render = [&](const char* name, std::vector<std::string> extra, std::string* output) {
        std::string out = folder + "\\" + name + ".wav";
        std::vector<std::string> args = {"render", folder + "\\p.shpj", out, "--seconds", "2", "--block", "333",
                                         "--seed", "77", "--format", "s16", "--no-save"};
        args.insert(args.end(), extra.begin(), extra.end());
        ChildResult r = host(args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        *output = r.output;
        return fileText(out);
    };
    std::string said, saidAgain, saidNamed, saidThreaded;
    std::string first = render("first", {}, &said), again = render("again", {}, &saidAgain);
    std::string named = render("named", {"--deterministic"}, &saidNamed);
    std::string threaded = render("threaded", {"--threaded"}, &saidThreaded);
    // A 44-byte header, then 2 seconds of frames at 4 bytes each (two 16-bit channels): 44 +
    // 352800 = 352844 bytes.
    ASSERT_EQ(first.size(), 44u + 4 * 2 * rate);
    // Compared inside EXPECT_TRUE, so that a failure prints the short message and not two binary
    // files.
    EXPECT_TRUE(first == again) << "two default renders differ";
    EXPECT_TRUE(first == named) << "--deterministic is the default";
    EXPECT_TRUE(contains(said, "blocks of 333, deterministic)")) << said;
    EXPECT_TRUE(contains(saidThreaded, "blocks of 333, audio thread)")) << saidThreaded;
    // Only the length is compared for the threaded run, since its bytes may differ from one run to
    // the next.
    EXPECT_EQ(threaded.size(), first.size());
}

// None of these commands names a project that has been made, yet each must end with 2 and its own
// message: the options are judged before the project is opened. The last check is the counterpart,
// a correct command line whose project is missing, which ends with 1.
TEST(Commands, RenderRefusesBadUsage) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"render", "p.shpj", "out.wav"}, "usage: standin-host render"},
        {{"render", "p.shpj", "out.wav", "--seconds", "0"}, "--seconds wants"},
        {{"render", "p.shpj", "out.wav", "--seconds", "1", "--block", "0"}, "--block wants"},
        {{"render", "p.shpj", "out.wav", "--seconds", "1", "--rate", "44100.5"}, "--rate wants"},
        {{"render", "p.shpj", "out.wav", "--seconds", "1", "--bogus"}, "usage: standin-host render"},
        {{"render", "p.shpj", "out.wav", "--seconds", "1", "--threaded", "--deterministic"}, "exclude each other"},
    };
    for (const Case& c : cases) {
        ChildResult r = host(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << "missing \"" << c.says << "\" in\n" << r.output;
    }
    ChildResult missing = host({"render", "no-such-project.shpj", "out.wav", "--seconds", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(contains(missing.output, "cannot open no-such-project.shpj")) << missing.output;
}

}  // namespace
