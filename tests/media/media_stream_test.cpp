// Long files read as they play: a 90-minute item through to its end, two
// long items back to back, reads that may not wait, files over 2 GiB, and
// refusals that read no sample data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/media/media_file.h"
#include "host/media/media_source.h"
#include "host/media/media_stream.h"
#include "wav_bytes.h"

namespace {

constexpr uint32_t kRate = 8000;
constexpr int64_t kNinetyMinutes = int64_t(90) * 60 * kRate;

// 8-bit mono frame i of item tag: neighbours differ, so a frame out of
// place shows.
uint8_t patternByte(int tag, int64_t i) { return uint8_t(i * 31 + tag * 101 + (i >> 12) * 7); }
double patternSample(int tag, int64_t i) { return (int32_t(patternByte(tag, i)) - 128) / 128.0; }

Bytes header(uint16_t channels, uint16_t bits, uint32_t rate, uint64_t dataBytes) {
    Bytes fmt = plainFmt(1, channels, bits, rate);
    Bytes b{'R', 'I', 'F', 'F'};
    put32(&b, uint32_t(4 + 8 + fmt.size() + 8 + dataBytes));
    for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
    put32(&b, uint32_t(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    for (char c : std::string("data")) b.push_back(uint8_t(c));
    put32(&b, uint32_t(dataBytes));
    return b;
}

// An 8 kHz 8-bit mono item: 90 minutes in 43 MB.
void writePatternItem(const std::string& path, int tag, int64_t frames) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    Bytes head = header(1, 8, kRate, uint64_t(frames));
    std::fwrite(head.data(), 1, head.size(), f);
    std::vector<uint8_t> chunk(1 << 20);
    for (int64_t i = 0; i < frames;) {
        size_t n = size_t(std::min<int64_t>(frames - i, int64_t(chunk.size())));
        for (size_t k = 0; k < n; ++k) chunk[k] = patternByte(tag, i + int64_t(k));
        ASSERT_EQ(std::fwrite(chunk.data(), 1, n, f), n);
        i += int64_t(n);
    }
    ASSERT_EQ(std::fclose(f), 0);
}

int32_t readAt(MediaSource* s, double start, double rate, std::vector<double>* out, int32_t frames) {
    out->assign(size_t(2 * frames), -7.0);
    SourceBlock b = stereoRequest(start, rate, frames, out->data());
    s->readBlock(&b);
    return b.framesDone;
}

bool neverWait() { return false; }

class LongItems : public testing::Test {
protected:
    static void SetUpTestSuite() {
        writePatternItem(longPath, 1, kNinetyMinutes);
        writePatternItem(shortPath, 2, 60 * kRate);
    }
    static void TearDownTestSuite() {
        std::remove(longPath);
        std::remove(shortPath);
    }
    static constexpr const char* longPath = "media_test_90min.wav";
    static constexpr const char* shortPath = "media_test_60s.wav";
};

// As the plug-in plays: blocks from the start, the next item opened three
// seconds before the end, the switch inside the block. Every frame of both
// items comes out once, in order; both sources hold a few seconds each.
TEST_F(LongItems, TwoLongItemsPlayThroughAndFollowEachOtherGapless) {
    std::string why;
    MediaSource* a = openMediaSource(longPath, &why);
    ASSERT_NE(a, nullptr) << why;
    ASSERT_EQ(a->lengthSeconds(), 90 * 60.0);
    MediaSource* b = nullptr;
    MediaSource* playing = a;
    int tag = 1;
    int64_t frame = 0, mismatches = 0;  // of the playing item
    double position = 0;
    const int32_t block = 441;
    std::vector<double> out(2 * block);
    int64_t heard = 0, peakBytes = 0;
    while (playing) {
        if (!b && playing == a && position > a->lengthSeconds() - 3) {
            b = openMediaSource(shortPath, &why);
            ASSERT_NE(b, nullptr) << why;
            peakBytes = std::max(peakBytes, mediaStreamStats().bufferBytes);
        }
        int32_t done = 0;
        while (done < block && playing) {
            SourceBlock r = stereoRequest(position, kRate, block - done, out.data() + 2 * done);
            playing->readBlock(&r);
            for (int32_t j = 0; j < r.framesDone; ++j) {
                double want = patternSample(tag, frame + j);
                mismatches += out[2 * (done + j)] != want || out[2 * (done + j) + 1] != want;
            }
            frame += r.framesDone;
            done += r.framesDone;
            position += r.framesDone / double(kRate);
            if (done < block) {  // the item ended inside the block
                ASSERT_EQ(frame, playing == a ? kNinetyMinutes : 60 * kRate);
                heard += frame;
                playing = playing == a ? b : nullptr;
                tag = 2;
                frame = 0;
                position = 0;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(heard, kNinetyMinutes + 60 * kRate);
    EXPECT_LT(peakBytes, 2 * 1200 * 1000) << "two open items hold about 1 MB each at 8 kHz";
    a->destroy();
    b->destroy();
    EXPECT_EQ(mediaStreamStats().openStreams, 0);
}

// The host's audio thread never waits: what the window does not hold yet is
// silence, with every frame delivered, and the reader thread fills it for
// the reads after. The first seconds are there from the open on.
TEST_F(LongItems, ReadsThatMayNotWaitGetSilenceUntilTheReaderHasFilled) {
    holdMediaReader(true);
    std::string why;
    MediaSource* s = openMediaSource(longPath, neverWait, &why);
    ASSERT_NE(s, nullptr) << why;
    std::vector<double> out;
    for (double start : {0.0, 2.0, 7.5}) {
        ASSERT_EQ(readAt(s, start, kRate, &out, 400), 400);
        int64_t first = int64_t(start * kRate);
        for (int j = 0; j < 400; ++j) ASSERT_EQ(out[2 * j], patternSample(1, first + j)) << start << " " << j;
    }
    struct Case {
        const char* name;
        double start;
    } jumps[] = {{"far ahead", 3000.0}, {"back to the start", 0.5}};
    for (const Case& c : jumps) {
        SCOPED_TRACE(c.name);
        MediaStreamStats before = mediaStreamStats();
        ASSERT_EQ(readAt(s, c.start, kRate, &out, 400), 400) << "a late disk never ends the item";
        for (int j = 0; j < 800; ++j) ASSERT_EQ(out[j], 0.0);
        EXPECT_EQ(mediaStreamStats().silentFrames - before.silentFrames, 400);
        holdMediaReader(false);
        int64_t first = int64_t(c.start * kRate);
        bool filled = false;
        for (int tries = 0; tries < 2000 && !filled; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            readAt(s, c.start, kRate, &out, 400);
            filled = out[0] == patternSample(1, first) && out[798] == patternSample(1, first + 399);
        }
        EXPECT_TRUE(filled);
        holdMediaReader(true);
    }
    holdMediaReader(false);
    // A read at another rate with no waiting still gives finite samples of the right count.
    ASSERT_EQ(readAt(s, 10.0, 44100, &out, 512), 512);
    s->destroy();
}

// Played at 20 times real time with reads that may not wait, as a fast
// host's audio thread would: the reader keeps ahead, so nothing is silent,
// and it sleeps until the reads have freed a quarter of the window (about
// 2 s at 8 kHz), not waking on a timer.
TEST_F(LongItems, TheReaderSleepsUntilReadsLeaveRoom) {
    std::string why;
    MediaSource* s = openMediaSource(longPath, neverWait, &why);
    ASSERT_NE(s, nullptr) << why;
    MediaStreamStats before = mediaStreamStats();
    const int32_t block = 441;
    const int64_t frames = 30 * kRate;
    std::vector<double> out;
    for (int64_t at = 0; at < frames; at += block) {
        ASSERT_EQ(readAt(s, at / double(kRate), kRate, &out, block), block);
        std::this_thread::sleep_for(std::chrono::microseconds(2756));  // 441 frames at 8 kHz, 20 times faster
    }
    MediaStreamStats after = mediaStreamStats();
    s->destroy();
    EXPECT_EQ(after.silentFrames - before.silentFrames, 0);
    EXPECT_LE(after.readerWakes - before.readerWakes, 60) << "about one wake-up per 2 s of audio, 15 in 30 s";
    EXPECT_GE(after.readerWakes - before.readerWakes, 5) << "the reader refilled the window as it went";
}

// Sparse files over 2 GiB: 64-bit offsets reach their last frames, and two
// of them open at once in a few megabytes.
TEST(LargeFiles, FilesOver2GiBOpenAndReadToTheEnd) {
    const char* path = "media_test_3gib.wav";
    const uint64_t dataBytes = (uint64_t(3) << 30) / 4 * 4;
    const int64_t frames = int64_t(dataBytes / 4);
    const int64_t marked = frames - 10000;  // past the 2 GiB offset
    {
        FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        Bytes head = header(2, 16, 44100, dataBytes);
        std::fwrite(head.data(), 1, head.size(), f);
        Bytes mark;
        for (int j = 0; j < 100; ++j) {
            put16(&mark, uint32_t(j * 300));
            put16(&mark, uint32_t(-j * 300) & 0xFFFF);
        }
#ifdef _WIN32
        ASSERT_EQ(_fseeki64(f, int64_t(head.size() + uint64_t(marked) * 4), SEEK_SET), 0);
#else
        ASSERT_EQ(fseeko(f, off_t(head.size() + uint64_t(marked) * 4), SEEK_SET), 0);
#endif
        std::fwrite(mark.data(), 1, mark.size(), f);
#ifdef _WIN32
        ASSERT_EQ(_fseeki64(f, int64_t(head.size() + dataBytes - 1), SEEK_SET), 0);
#else
        ASSERT_EQ(fseeko(f, off_t(head.size() + dataBytes - 1), SEEK_SET), 0);
#endif
        std::fputc(0, f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    std::string why;
    MediaSource* one = openMediaSource(path, &why);
    ASSERT_NE(one, nullptr) << why;
    MediaSource* two = openMediaSource(path, &why);
    ASSERT_NE(two, nullptr) << why;
    EXPECT_DOUBLE_EQ(one->lengthSeconds(), double(frames) / 44100);
    EXPECT_LT(mediaStreamStats().bufferBytes, 2 * 6 * 1000 * 1000) << "about 8 s each, not 4.5 hours";
    std::vector<double> out;
    ASSERT_EQ(readAt(one, double(marked) / 44100, 44100, &out, 100), 100);
    for (int j = 0; j < 100; ++j) {
        EXPECT_EQ(out[2 * j], int16_t(j * 300) / 32768.0) << j;
        EXPECT_EQ(out[2 * j + 1], int16_t(-j * 300) / 32768.0) << j;
    }
    ASSERT_EQ(readAt(two, double(frames - 5) / 44100, 44100, &out, 100), 5);
    one->destroy();
    two->destroy();
    std::remove(path);
}

// A refusal reads the header only, however large the file says it is.
TEST(LargeFiles, RefusalsReadNoSampleData) {
    const char* path = "media_test_refused.wav";
    struct Case {
        const char* name;
        Bytes head;
        const char* reason;
    } cases[] = {
        {"65 channels", [] {
             Bytes fmt = plainFmt(1, 65, 16);
             Bytes b = riff({chunk("fmt ", fmt), chunk("data", {}, 0x7FFFFFF0)});
             return b;
         }(), "more than 64 channels"},
        {"no fmt before a huge data chunk", riff({chunk("data", {}, 0x7FFFFFF0)}), ""},  // libsndfile's words
        {"not a WAV file", Bytes(64, 'x'), "not a WAV, AIFF, FLAC, Ogg Vorbis, Ogg Opus or MP3 file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.head.data(), 1, c.head.size(), f);
        std::vector<uint8_t> body(1 << 20, 0x55);  // a megabyte of samples that must stay unread
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
        uint64_t before = mediaFileBytesRead();
        std::string why;
        EXPECT_EQ(openMediaSource(path, &why), nullptr);
        EXPECT_FALSE(why.empty());
        if (*c.reason) {
            EXPECT_EQ(why, c.reason);
        }
        EXPECT_LT(mediaFileBytesRead() - before, 256u);
    }
    std::remove(path);
    std::filesystem::create_directory("media_test_folder.wav");
    std::string why;
    EXPECT_EQ(openMediaSource("media_test_folder.wav", &why), nullptr);
    EXPECT_EQ(why, "a folder");
    std::filesystem::remove("media_test_folder.wav");
}

}  // namespace
