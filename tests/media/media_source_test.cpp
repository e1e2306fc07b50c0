/*
 * Checks how a MediaSource opens, reads, resamples and refuses, and that the extension test, the
 * filter list and the demo items fit together with it. WAV data is built in memory or written to
 * the working folder, opened as a source, and read through SourceBlocks whose framesDone tells how
 * many frames came out. Each source opened here is given back with destroy().
 * liveMediaSourceCount() takes no source, so a source left open by one test would show up in a
 * later test's count when both run in one process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/media/demo_media.h"
#include "host/media/media_source.h"
#include "host/media/wav_writer.h"
#include "wav_bytes.h"

namespace {

// 10 stereo frames at 8 kHz: left frame i is i / 16, right is -i / 16.
Bytes tenFrames() {
    Bytes data;
    for (int i = 0; i < 10; ++i) {
        put16(&data, uint32_t(i * 2048));
        // The mask keeps the low 16 bits of the negative value in two's complement: i = 1 gives
        // 0xF800, which reads back as -2048 / 32768 = -1/16.
        put16(&data, uint32_t(-i * 2048) & 0xFFFF);
    }
    return wav(plainFmt(1, 2, 16, 8000), data);
}

MediaSource* openBytes(const Bytes& b, std::string* why = nullptr) {
    return openMediaSourceFromBytes(b.data(), b.size(), why);
}

SourceBlock blockAt(double start, double rate, int32_t frames, double* samples) {
    SourceBlock b = stereoRequest(start, rate, frames, samples);
    // No read reports -1, so a readBlock that returns without setting framesDone can't pass for
    // one that answered 0.
    b.framesDone = -1;
    return b;
}

TEST(MediaSource, AnswersTheFilesPropertiesAndReadsTwoChannels) {
    Bytes file = tenFrames();
    MediaSource* s = openBytes(file);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->channelCount(), 2);
    EXPECT_EQ(s->nativeRate(), 8000);
    EXPECT_EQ(s->lengthSeconds(), 10 / 8000.0);
    double out[2 * 16];
    // Starts at frame 3 of 10 and asks for 16, so only 7 frames are left to deliver.
    SourceBlock b = blockAt(3 / 8000.0, 8000, 16, out);
    s->readBlock(&b);
    ASSERT_EQ(b.framesDone, 7);  // fewer at the end
    for (int j = 0; j < 7; ++j) {
        // Exact equality holds because sixteenths have exact binary values and a read at the
        // file's own rate needs no interpolation.
        EXPECT_EQ(out[2 * j], (3 + j) / 16.0);
        EXPECT_EQ(out[2 * j + 1], -(3 + j) / 16.0);
    }
    struct Case {
        const char* name;
        SourceBlock block;
    } unusable[] = {
        {"past the end", blockAt(10 / 8000.0, 8000, 4, out)},
        {"negative start", blockAt(-1, 8000, 4, out)},
        {"NaN start", blockAt(NAN, 8000, 4, out)},
        {"zero rate", blockAt(0, 0, 4, out)},
        {"negative rate", blockAt(0, -8000, 4, out)},
        {"no frames wanted", blockAt(0, 8000, 0, out)},
        {"null samples", blockAt(0, 8000, 4, nullptr)},
    };
    // Each of these must set framesDone to 0. The first starts at 10 / 8000 s, exactly one frame
    // past the last, so the end itself is already outside the item.
    for (Case& c : unusable) {
        s->readBlock(&c.block);
        EXPECT_EQ(c.block.framesDone, 0) << c.name;
    }
    s->destroy();
}

TEST(MediaSource, ResamplesToTheBlocksRate) {
    Bytes file = tenFrames();
    MediaSource* s = openBytes(file);
    ASSERT_NE(s, nullptr);
    double out[2 * 64];
    // Ten frames at 8 kHz last 1.25 ms, which is 60 frames at 48 kHz. Asking for 64 shows that the
    // end is worked out in the block's rate, not the file's.
    SourceBlock b = blockAt(0, 48000, 64, out);
    s->readBlock(&b);
    EXPECT_EQ(b.framesDone, 60);
    // The right channel is the left one negated, and resampling must keep it so. This catches
    // mixed-up channels without fixing the interpolated values, and the tolerance leaves room for
    // rounding.
    for (int j = 0; j < 60; ++j) EXPECT_NEAR(out[2 * j], -out[2 * j + 1], 1e-12);
    s->destroy();
}

TEST(MediaSource, OpeningFailsWithAReason) {
    std::string why;
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {
        {"no such folder/missing.wav", "no such file"},
        {"media_test_missing.wav", "no such file"},
        {".", "a folder"},
        {"", "empty path"},
    };
    for (const Case& c : cases) {
        // Cleared so that a reason left by the case before can't satisfy this one; the first two
        // cases expect the same words.
        why.clear();
        EXPECT_EQ(openMediaSource(c.path, &why), nullptr) << c.path;
        EXPECT_EQ(why, c.reason) << c.path;
    }
    // A null path and a null reason pointer are both allowed, and each still ends in a plain
    // refusal.
    EXPECT_EQ(openMediaSource(nullptr, &why), nullptr);
    EXPECT_EQ(openMediaSource(".", nullptr), nullptr);
    // The RIFF letters alone don't make a WAV file: the form type that should follow the size is
    // absent.
    Bytes notWav = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    EXPECT_EQ(openBytes(notWav, &why), nullptr);
    EXPECT_EQ(why, "not a WAV, AIFF, FLAC, Ogg Vorbis, Ogg Opus or MP3 file");
    EXPECT_EQ(liveMediaSourceCount(), 0);
}

TEST(MediaSource, OpensFilesOnDisk) {
    const char* path = "media_test_open.wav";
    // Three interleaved stereo frames. The values are exact in 24 bits (0.5 is 4194304 / 8388608),
    // so the samples read back below can be compared without a tolerance.
    double samples[] = {0.5, -0.5, 0.25, -0.25, 0, 0};
    WavLayout layout;
    layout.bits = 24;
    layout.rate = 22050;
    std::string why;
    ASSERT_TRUE(writeWavFile(path, layout, samples, 3, &why)) << why;
    DecoderInfo header;
    ASSERT_TRUE(probeMediaFile(path, &header, &why)) << why;
    EXPECT_EQ(header.rate, 22050u);
    EXPECT_STREQ(header.format, "WAV");
    EXPECT_EQ(header.frames, 3);
    EXPECT_FALSE(probeMediaFile(".", &header, &why));
    EXPECT_EQ(why, "a folder");
    EXPECT_EQ(liveMediaSourceCount(), 0) << "a probe opens no source";
    MediaSource* s = openMediaSource(path, &why);
    ASSERT_NE(s, nullptr) << why;
    EXPECT_EQ(liveMediaSourceCount(), 1);
    EXPECT_EQ(s->nativeRate(), 22050);
    double out[6];
    SourceBlock b = blockAt(0, 22050, 3, out);
    s->readBlock(&b);
    ASSERT_EQ(b.framesDone, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], samples[i]);
    s->destroy();
    EXPECT_EQ(liveMediaSourceCount(), 0);
    std::remove(path);
}

TEST(MediaSource, PlayableExtensions) {
    // Extensions come without their dot and match whole, in any letter case. "wa", "wavewave" and
    // "wav;mp3" would slip through a search for the text inside a joined list.
    struct Case {
        const char* extension;
        bool playable;
    } cases[] = {{"wav", true},   {"WAV", true},   {"Wave", true},      {"wave", true},  {"mp3", true},
                 {"FLAC", true},  {"ogg", true},   {"opus", true},      {"w64", true},   {"rf64", true},
                 {"wavx", false}, {"wa", false},   {"", false},         {".wav", false}, {"wavewave", false},
                 {"mp", false},   {"fla", false},  {"wav;mp3", false},  {"txt", false},  {nullptr, false}};
    for (const Case& c : cases) EXPECT_EQ(isPlayableExtension(c.extension), c.playable) << (c.extension ? c.extension : "null");
}

TEST(MediaSource, FilterListNamesEveryPlayableExtension) {
    std::string list = mediaFilterList();
    std::vector<std::string> texts;
    // The list is a run of NUL-terminated texts inside one std::string, so it is walked by size()
    // and not as a C string. A last text without its NUL fails the ASSERT.
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\0', at);
        ASSERT_NE(end, std::string::npos);
        texts.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(texts.size() % 2, 0u) << "pairs of a name and its patterns";
    EXPECT_EQ(texts.front(), "Media files (" + texts[1] + ")");
    EXPECT_EQ(texts[texts.size() - 2], "All files (*.*)");
    // Patterns sit at the odd indexes. The bound leaves out the last pair, "All files", whose
    // "*.*" is no playable extension: with 6 texts, i takes 1 and 3 but not 5.
    for (size_t i = 1; i + 2 < texts.size(); i += 2)
        for (size_t at = 0; at < texts[i].size();) {
            // find gives npos for the last pattern, and min turns that into the end of the text;
            // at then moves past the size and the loop stops.
            size_t end = std::min(texts[i].find(';', at), texts[i].size());
            std::string pattern = texts[i].substr(at, end - at);
            ASSERT_EQ(pattern.rfind("*.", 0), 0u) << pattern;
            EXPECT_TRUE(isPlayableExtension(pattern.c_str() + 2)) << pattern;
            at = end + 1;
        }
    // The loop above shows only that what is listed can be played; these two lines show that known
    // formats are listed at all.
    EXPECT_NE(texts[1].find("*.mp3"), std::string::npos);
    EXPECT_NE(texts[1].find("*.flac"), std::string::npos);
}

// A caller's misuse is the tracked source's to report (tests/win32
// contract_test.cpp); a malformed block here is refused, not read.
TEST(MediaSource, RefusesMalformedBlocks) {
    Bytes file = tenFrames();
    MediaSource* s = openBytes(file);
    ASSERT_NE(s, nullptr);
    double out[8] = {};
    SourceBlock mono = blockAt(0, 8000, 4, out);
    mono.channels = 1;
    // A value no refusal would give, so the 0 expected below must have been written by readBlock.
    mono.framesDone = 99;
    s->readBlock(&mono);
    EXPECT_EQ(mono.framesDone, 0);
    s->readBlock(nullptr);
    SourceBlock fine = blockAt(0, 8000, 4, out);
    s->readBlock(&fine);
    EXPECT_EQ(fine.framesDone, 4) << "a refused block leaves the source as it was";
    s->destroy();
    EXPECT_EQ(liveMediaSourceCount(), 0);
}

TEST(DemoMedia, WritesPlayableItemsOfTheAdvertisedShape) {
    std::vector<std::string> normal, ids;
    std::string why;
    ASSERT_TRUE(writeDemoMedia("media_test_demo", &normal, &ids, &why)) << why;
    ASSERT_EQ(normal.size(), 6u);
    ASSERT_EQ(ids.size(), 3u);
    double totalBytes = 0;
    std::vector<double> openingLevels;
    std::vector<double> rates;
    // The lists are taken by address so that the loop can tell which one it is in and choose the
    // length range: 20 to 70 s for normal items, 3 to 6 s for ids.
    for (const std::vector<std::string>* list : {&normal, &ids}) {
        for (const std::string& path : *list) {
            SCOPED_TRACE(path);
            MediaSource* s = openMediaSource(path.c_str(), &why);
            ASSERT_NE(s, nullptr) << why;
            double length = s->lengthSeconds();
            if (list == &normal) {
                EXPECT_GE(length, 20);
                EXPECT_LE(length, 70);
            } else {
                EXPECT_GE(length, 3);
                EXPECT_LE(length, 6);
            }
            rates.push_back(s->nativeRate());
            // Audible, never clipping, at the host's rate.
            std::vector<double> out(2 * 48000);
            // One second of stereo, from 1.0 s to 2.0 s. Even the shortest length allowed, 3 s,
            // covers it, so a full 48000 frames must come.
            SourceBlock b = blockAt(1.0, 48000, 48000, out.data());
            s->readBlock(&b);
            ASSERT_EQ(b.framesDone, 48000);
            double peak = 0, energy = 0;
            for (double v : out) {
                peak = std::fmax(peak, std::fabs(v));
                // The sum of squares serves as a fingerprint of the item; the pairwise comparison
                // at the end needs all nine to differ.
                energy += v * v;
            }
            EXPECT_GT(peak, 0.05);
            EXPECT_LT(peak, 0.7);
            openingLevels.push_back(energy);
            s->destroy();
            FILE* f = std::fopen(path.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            std::fseek(f, 0, SEEK_END);
            totalBytes += double(std::ftell(f));
            std::fclose(f);
            std::remove(path.c_str());
        }
    }
    std::remove("media_test_demo");  // the emptied folder, where remove takes folders
    EXPECT_LT(totalBytes, 40e6);
    // Items differ from one another.
    for (size_t i = 0; i < openingLevels.size(); ++i)
        for (size_t j = i + 1; j < openingLevels.size(); ++j) EXPECT_NE(openingLevels[i], openingLevels[j]);
    // At least three of the nine items must have a rate other than 44100, so playing the set also
    // exercises other source rates.
    EXPECT_GE(std::count_if(rates.begin(), rates.end(), [](double r) { return r != 44100; }), 3);
}

}  // namespace
