// Cut and lying files of every format (scripts/make-damaged-media.py) played
// by the real plug-in through the host: each plays to its real end and the
// plug-in hands over there, so no more silence than a block is heard, and
// each file whose header says more than its data is named once, on the
// console and in the play log. Dead air is named as it happens and in the
// summary, and the timeline marks it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "host/media/media_source.h"
#include "host/media/wav_writer.h"
#include "host/render/play_report.h"
#include "host/render/play_summary.h"
#include "host/render/silence_count.h"
#include "tests/media/test_media.h"
#include "tests/win32/host_test_support.h"

namespace {

constexpr double kRate = 44100;
constexpr int64_t kBlock = 512;

std::string damagedPath(const std::string& name) {
    return testMediaPath("damaged", name);
}

// The longest run of frames silent on both sides in a render's float WAV,
// and where it starts; -1 when the file cannot be read.
struct LongestSilence {
    int64_t frames = -1, start = 0, total = 0;
};

LongestSilence longestSilence(const std::string& wav) {
    LongestSilence l;
    std::string bytes;
    if (!readFile(wav, &bytes)) return l;
    size_t at = bytes.find("data", 12);
    if (at == std::string::npos) return l;
    const size_t first = at + 8, count = (bytes.size() - first) / 8;
    l.frames = 0;
    l.total = int64_t(count);
    int64_t run = 0;
    for (size_t i = 0; i < count; ++i) {
        float frame[2];
        std::memcpy(frame, bytes.data() + first + 8 * i, sizeof frame);
        run = frame[0] == 0 && frame[1] == 0 ? run + 1 : 0;
        if (run > l.frames) {
            l.frames = run;
            l.start = int64_t(i) + 1 - run;
        }
    }
    return l;
}

// The header says more than the data holds: the file must be named.
bool headerSaysMore(const std::string& path, double realSeconds) {
    DecoderInfo info;
    std::string why;
    if (!probeMediaFile(path.c_str(), &info, &why)) return false;
    double header = double(info.statedFrames > 0 ? info.statedFrames : info.frames) / info.rate;
    return header > realSeconds + 0.5;
}

// Each damaged file with a clean one, rendered for long enough that both
// come round several times (a lying one would play hours of silence): every
// hand-over, at the real end of the damaged file too, is gapless.
TEST(Damaged, EveryCutOrLyingFilePlaysToItsRealEndWithAtMostABlockOfSilence) {
    std::vector<DamagedMedia> rows = damagedMediaList();
    ASSERT_EQ(rows.size(), 22u) << "four files for each of five formats, and a zero length for FLAC and MP3";
    std::string folder = freshFolder("damaged-media");
    const std::string clean = damagedPath("tone.wav");
    for (const DamagedMedia& r : rows) {
        SCOPED_TRACE(r.name);
        std::string path = damagedPath(r.name), project = folder + "\\p.shpj", out = folder + "\\out.wav",
                    log = folder + "\\play.log";
        ASSERT_EQ(host({"new-project", project, "--normal", path, clean}).exitCode, 0);
        ChildResult run = host({"render", project, out, "--seconds", "60", "--log", log, "--no-save"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        if (contains(run.output, "1 file(s) could not be opened")) {
            // Only a cut so early that no audio is left may be refused, by name.
            EXPECT_LT(r.seconds, 2.0) << run.output;
            EXPECT_TRUE(contains(run.output, r.name + ": ")) << run.output;
            continue;
        }
        EXPECT_GE(occurrences(fileText(log), r.name), 2) << "it came round";
        LongestSilence quiet = longestSilence(out);
        EXPECT_EQ(quiet.total, int64_t(60 * kRate));
        EXPECT_LE(quiet.frames, kBlock) << "at " << quiet.start / kRate << " s\n" << run.output;
        std::printf("%-16s longest silence %5lld frames\n", r.name.c_str(), (long long)quiet.frames);
        // Named when its header says more than its data: a lying length
        // found at open, or a cut found as the reader reaches it; a WAV says
        // only what it holds. Never twice, however often it comes round.
        std::string logText = fileText(log);
        int named = occurrences(run.output, r.name + ": "), logged = occurrences(logText, "# short file\t");
        EXPECT_LE(named, 1) << run.output;
        EXPECT_EQ(logged, named) << logText;
        // What is named and how: a header that says more is named once, a
        // WAV never (it plays what it holds).
        int wanted = headerSaysMore(path, r.seconds) ? 1 : r.format == "wav" ? 0 : named;
        EXPECT_EQ(named, wanted) << run.output;
        EXPECT_EQ(named > 0, contains(run.output, " s missing: its data ends at ")) << run.output;
    }
}

// A tone with a hole of 3 s of zeros at 2 s: render names the dead air as
// it passes, the summary names the file and the stretch, and the timeline
// marks it. A project whose only file is gone plays dead air between items.
TEST(Silence, DeadAirIsNamedAsItHappensInTheSummaryAndOnTheTimeline) {
    std::string folder = freshFolder("dead-air");
    std::string item = folder + "\\holed.wav", project = folder + "\\p.shpj", svg = folder + "\\t.svg";
    const int64_t frames = int64_t(8 * kRate);
    std::vector<double> samples(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        double v = i >= int64_t(2 * kRate) && i < int64_t(5 * kRate) ? 0 : 0.25 + 0.1 * double(i % 7);
        samples[size_t(2 * i)] = v;
        samples[size_t(2 * i + 1)] = -v;
    }
    WavLayout layout;
    layout.isFloat = true;
    layout.bits = 32;
    ASSERT_TRUE(writeWavFile(item.c_str(), layout, samples.data(), frames, nullptr));
    ASSERT_EQ(host({"new-project", project, "--normal", item}).exitCode, 0);
    for (const char* mode : {"--deterministic", "--quiet"}) {
        SCOPED_TRACE(mode);
        ChildResult r = host({"render", project, folder + "\\out.wav", "--seconds", "12.5", "--timeline", svg, mode,
                              "--no-save"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The item comes round at 8 s: its hole again at 10 s, cut by the end.
        EXPECT_EQ(occurrences(r.output, "warning: dead air at "), 2) << r.output;
        EXPECT_TRUE(contains(r.output, "warning: dead air at 00:02.000 of the play")) << r.output;
        EXPECT_TRUE(contains(r.output, "inside the media of ")) << r.output;
        EXPECT_TRUE(contains(r.output, "silence inside the media of ")) << r.output;
        // The plug-in starts the item again a few ms after it ends.
        EXPECT_TRUE(contains(r.output, "holed.wav: 5.4")) << r.output;
        EXPECT_TRUE(contains(r.output, " in 2 stretch(es): at 00:02.000 for 3.000 s, at 00:10.0")) << r.output;
        std::string picture = fileText(svg);
        EXPECT_EQ(occurrences(picture, " of silence inside the media of "), 2) << picture;
        EXPECT_TRUE(contains(picture, "3.000 s of silence inside the media of ")) << picture;
    }

    std::string gone = folder + "\\gone.wav";
    ASSERT_TRUE(writeWavFile(gone.c_str(), layout, samples.data(), frames, nullptr));
    ASSERT_EQ(host({"new-project", project, "--normal", gone}).exitCode, 0);
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    ChildResult none = host({"render", project, folder + "\\out.wav", "--seconds", "3", "--no-save"});
    EXPECT_EQ(none.exitCode, 4) << none.output;
    EXPECT_EQ(occurrences(none.output, "warning: dead air at 00:00.000 of the play"), 1) << none.output;
    EXPECT_TRUE(contains(none.output, "before any item")) << none.output;
}

// The watch over a counter fed by hand: a run seen while it goes on is
// warned of once; runs that begin and end between two looks are each named
// afterwards with their length; a flood beyond what is kept is counted.
TEST(Silence, TheDeadAirWatchNamesEveryLongRunOnce) {
    MemorySink memory;
    const double rate = 1000;
    SilenceCounter counter(&memory, rate, false);
    DeadAirWatch watch(rate);
    PlayedItem a;
    a.path = "C:\\m\\a.wav";
    a.startFrame = 0;
    a.endFrame = 10000;
    const std::vector<PlayedItem> items = {a};
    std::vector<float> zeros(5000, 0.0f), sound(10, 0.5f);

    counter.writeBlock(zeros.data(), zeros.data(), 2500);
    ASSERT_TRUE(watch.due(counter));
    std::vector<std::string> lines = watch.take(counter, items);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "warning: dead air at 00:00.000 of the play, over 2.000 s so far, inside the media of "
                        "C:\\m\\a.wav");
    counter.writeBlock(zeros.data(), zeros.data(), 1000);
    counter.writeBlock(sound.data(), sound.data(), 10);
    EXPECT_TRUE(watch.take(counter, items).empty()) << "the same run, ended";
    EXPECT_FALSE(watch.due(counter));

    // Two runs between looks, one of them too short to count, one past the item.
    counter.writeBlock(zeros.data(), zeros.data(), 2100);
    counter.writeBlock(sound.data(), sound.data(), 10);
    counter.writeBlock(zeros.data(), zeros.data(), 1500);
    counter.writeBlock(sound.data(), sound.data(), 10);
    counter.writeBlock(zeros.data(), zeros.data(), 5000);
    counter.writeBlock(zeros.data(), zeros.data(), 1000);
    counter.writeBlock(sound.data(), sound.data(), 10);
    lines = watch.take(counter, items);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "warning: dead air at 00:03.510 of the play for 2.100 s, inside the media of C:\\m\\a.wav");
    EXPECT_EQ(lines[1], "warning: dead air at 00:07.130 of the play for 6.000 s, inside the media of C:\\m\\a.wav")
        << "where it began";
    EXPECT_EQ(deadAirPlace(items, 10000), "between items, after C:\\m\\a.wav");

    for (int i = 0; i < 70; ++i) {
        counter.writeBlock(zeros.data(), zeros.data(), 2001);
        counter.writeBlock(sound.data(), sound.data(), 1);
    }
    lines = watch.take(counter, items);
    ASSERT_EQ(lines.size(), 1u + size_t(SilenceCounter::kLongRunsKept));
    EXPECT_EQ(lines[0], "warning: 6 more run(s) of dead air over 2.000 s went by unnamed");
    EXPECT_TRUE(counter.runs().empty()) << "a counter that keeps no runs";
}

// Which files the summary names, and the stretches the timeline marks.
TEST(Silence, TheSummaryNamesEachFileBehindSilenceInsideItsMedia) {
    auto heard = [](const char* path, int64_t start, int64_t end, int32_t queue) {
        PlayedItem item;
        item.path = path;
        item.startFrame = start;
        item.endFrame = end;
        item.queue = queue;
        return item;
    };
    const std::vector<PlayedItem> items = {heard("C:\\a.flac", 0, 441000, 0), heard("C:\\id.mp3", 441000, 882000, 1),
                                           heard("C:\\a.flac", 926100, 1367100, 0)};
    const std::vector<SilenceRun> runs = {{44100, 88200}, {430000, 452000}, {880000, 930000}, {1000000, 1000001},
                                          {1100000, 1102205}};
    std::vector<SilenceStretch> stretches = silenceStretches(runs, items);
    std::vector<std::string> lines = mediaSilenceLines(items, stretches, kRate);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "silence inside the media of C:\\a.flac: 1.388 s in 4 stretch(es): at 00:01.000 for 1.000 s, at "
                        "00:09.751 for 0.249 s, at 00:21.000 for 0.088 s, at 00:24.943 for 0.050 s");
    EXPECT_EQ(lines[1], "silence inside the media of C:\\id.mp3: 0.295 s in 2 stretch(es): at 00:10.000 for 0.249 s, at "
                        "00:19.955 for 0.045 s");
    std::string svg = timelineSvg(items, kRate, 1367100 / kRate, stretches);
    EXPECT_EQ(occurrences(svg, " of silence inside the media of "), 7) << svg;
    EXPECT_EQ(occurrences(svg, " of dead air between items"), 1) << svg;
}

}  // namespace
