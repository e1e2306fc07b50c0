// Files whose data ends before their header says (scripts/make-damaged-media.py):
// cut copies of every format and headers with lengths at extremes. Each
// plays to its real end and no further, says its real length from then on,
// and is named once; the reader finds the end well before the reads reach it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/media/media_source.h"
#include "tests/media/test_media.h"

namespace {

std::string damagedPath(const std::string& name) {
    return testMediaPath("damaged", name);
}

struct Named {
    double stated, real;
};
std::mutex namedLock;
std::map<std::string, std::vector<Named>> named;

void noteShort(const char* path, double stated, double real) {
    std::lock_guard<std::mutex> hold(namedLock);
    named[path].push_back({stated, real});
}

std::vector<Named> namesOf(const std::string& path) {
    std::lock_guard<std::mutex> hold(namedLock);
    return named[path];
}

constexpr double kRate = 44100;
constexpr int32_t kBlock = 512;

// Reads as the plug-in does: from its position, no more than the length
// left, until a read comes back short.
struct Play {
    int64_t frames = 0, silentTail = 0;
    double lengthAtOpen = 0, lengthAtEnd = 0;
    bool pastLength = false;  // a read gave frames beyond the length it said
};

Play playThrough(MediaSource* s) {
    Play p;
    p.lengthAtOpen = s->lengthSeconds();
    std::vector<double> out(2 * kBlock);
    for (;;) {
        double length = s->lengthSeconds();
        int64_t left = int64_t((length - p.frames / kRate) * kRate);
        int32_t want = int32_t(std::min<int64_t>(kBlock, left));
        if (want <= 0) break;
        SourceBlock b = stereoRequest(p.frames / kRate, kRate, want, out.data());
        s->readBlock(&b);
        for (int32_t i = 0; i < b.framesDone; ++i) p.silentTail = out[2 * i] == 0 && out[2 * i + 1] == 0 ? p.silentTail + 1 : 0;
        p.frames += b.framesDone;
        p.pastLength |= p.frames > std::llround(s->lengthSeconds() * kRate) + 1;
        if (b.framesDone < want) break;
    }
    p.lengthAtEnd = s->lengthSeconds();
    return p;
}

class RealEnd : public ::testing::Test {
protected:
    void SetUp() override {
        named.clear();
        watchShortMedia(noteShort);
    }
    void TearDown() override { watchShortMedia(nullptr); }
};

TEST_F(RealEnd, EveryCutOrLyingFilePlaysToItsRealEndAndIsNamedOnce) {
    std::vector<DamagedMedia> rows = damagedMediaList();
    ASSERT_EQ(rows.size(), 22u) << "four files for each of five formats, and a zero length for FLAC and MP3";
    for (const DamagedMedia& r : rows) {
        SCOPED_TRACE(r.name);
        std::string path = damagedPath(r.name), why;
        MediaSource* s = openMediaSource(path.c_str(), &why);
        if (!s) {
            // Only a cut so early that no audio is left may be refused.
            EXPECT_LT(r.seconds, 2.0) << why;
            continue;
        }
        Play p = playThrough(s);
        s->destroy();
        double played = p.frames / kRate;
        // The codec's last frame may carry a little past the share of bytes kept.
        EXPECT_LE(played, r.seconds + 0.2);
        EXPECT_LE(p.silentTail, kBlock + 4096) << "at most a block and a codec frame of silence at the end";
        EXPECT_FALSE(p.pastLength);
        EXPECT_NEAR(p.lengthAtEnd, played, 1 / kRate) << "the length said is the length played";
        // Named when the header said more than played: a lying length found
        // at open, or a cut found by reading. A cut Ogg file or WAV says
        // its real length from the start.
        DecoderInfo info;
        ASSERT_TRUE(probeMediaFile(path.c_str(), &info, &why));
        std::vector<Named> n = namesOf(path);
        double header = double(info.statedFrames > 0 ? info.statedFrames : info.frames) / info.rate;
        bool shortened = played < header - 0.05;
        if (r.format == "wav") {
            EXPECT_TRUE(n.empty()) << "a WAV says only what it holds";
        } else if (!shortened) {
            EXPECT_TRUE(n.empty());
        } else {
            ASSERT_EQ(n.size(), 1u) << "named once";
            // An end found at open by seeking may be refined by a codec frame
            // (20 ms of Opus) once the reads reach it; the name comes first.
            EXPECT_NEAR(n[0].real, p.lengthAtEnd, 0.025);
            EXPECT_GT(n[0].stated, n[0].real);
        }
    }
}

// The header's length is not believed when the bytes could not hold it.
// mpg123 where a long is 32 bits (Windows) drops so large a frame count
// itself and counts from the bytes: then the length is right from the start,
// within the codec's delay and padding, which it no longer knows.
TEST_F(RealEnd, ALengthNoDataCouldBackIsCorrectedAtOpen) {
    for (const char* name : {"lie-tone.flac", "lie-tone.ogg", "lie-tone.opus", "lie-tone.mp3"}) {
        SCOPED_TRACE(name);
        std::string path = damagedPath(name), why;
        DecoderInfo info;
        ASSERT_TRUE(probeMediaFile(path.c_str(), &info, &why)) << why;
        bool libraryDoubted = std::string(name) == "lie-tone.mp3" && info.statedFrames == 0;
        EXPECT_NEAR(double(info.frames) / info.rate, 16.0, libraryDoubted ? 0.15 : 0.1);
        if (!libraryDoubted) {
            EXPECT_TRUE(info.truncated);
            EXPECT_GT(info.statedFrames, int64_t(info.rate) * 3600 * 24) << "the header claims days or more";
        }
        MediaSource* s = openMediaSource(path.c_str(), &why);
        ASSERT_NE(s, nullptr) << why;
        EXPECT_NEAR(s->lengthSeconds(), 16.0, libraryDoubted ? 0.15 : 0.1);
        s->destroy();
        if (!libraryDoubted) {
            EXPECT_EQ(namesOf(path).size(), 1u);
        }
    }
}

// A file longer than the window, cut: once the reads are 4 s before the real
// end, the reader thread has found it, so the plug-in can prepare the next
// item in time.
TEST_F(RealEnd, TheReaderFindsTheEndSecondsAhead) {
    for (const char* name : {"cut90-tone.flac", "cut90-tone.mp3"}) {
        SCOPED_TRACE(name);
        std::string path = damagedPath(name), why;
        MediaSource* first = openMediaSource(path.c_str(), &why);
        ASSERT_NE(first, nullptr) << why;
        const double stated = first->lengthSeconds();
        const double real = playThrough(first).lengthAtEnd;
        first->destroy();
        ASSERT_LT(real, stated - 1) << "the cut is found";

        MediaSource* s = openMediaSource(path.c_str(), &why);
        ASSERT_NE(s, nullptr) << why;
        std::vector<double> out(2 * kBlock);
        int64_t at = 0;
        for (; at < int64_t((real - 4) * kRate); at += kBlock) {
            SourceBlock b = stereoRequest(at / kRate, kRate, kBlock, out.data());
            s->readBlock(&b);
            ASSERT_EQ(b.framesDone, kBlock);
        }
        // Waits for the reader thread, not for a speed: it has all the time it needs.
        for (int waited = 0; s->lengthSeconds() != real && waited < 10000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(s->lengthSeconds(), real) << "found with the reads at " << at / kRate << " s";
        s->destroy();
    }
}

}  // namespace
