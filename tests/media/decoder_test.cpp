// The decoders on files made by Debian's encoders (scripts/make-test-media.sh):
// the album's tracks in every format against their WAV originals, seeking,
// opening by content, and the damaged files the host must pass over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/media/decoder.h"
#include "host/media/wav_reader.h"
#include "host/media/media_source.h"
#include "host/media/media_stream.h"
#include "tests/media/test_media.h"

namespace {

std::string mediaPath(const std::string& name) { return testMediaPath(name); }

const int64_t kTrackFrames[] = {75007, 101431, 39997, 114659};

// A whole file through the decoder, in steps of an odd size.
struct Decoded {
    bool ok = false;
    std::string why;
    DecoderInfo info;
    std::vector<double> stereo;
};

Decoded decodeAll(const std::string& name) {
    Decoded d;
    MediaBytes bytes;
    if (!openMediaFile(mediaPath(name).c_str(), &bytes, &d.why)) return d;
    Decoder decoder;
    if (!openDecoder(&bytes, &decoder, &d.why)) return d;
    d.ok = true;
    d.info = decoder.info;
    d.stereo.resize(size_t(decoder.info.frames) * 2);
    for (int64_t at = 0; at < decoder.info.frames;) {
        int64_t n = std::min<int64_t>(3001, decoder.info.frames - at);
        decodeFramesAt(&decoder, at, n, d.stereo.data() + 2 * at);
        at += n;
    }
    closeDecoder(&decoder);
    return d;
}

double maxDifference(const std::vector<double>& a, const std::vector<double>& b, size_t from, size_t to) {
    double worst = 0;
    for (size_t i = from; i < to && i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// The root mean square of a - b, with b shifted by `shift` frames.
double rmsDifference(const std::vector<double>& a, const std::vector<double>& b, int64_t shift) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 4096; i + 4096 < a.size(); ++i, ++n) {
        double d = a[i] - b[size_t(int64_t(i) + 2 * shift)];
        sum += d * d;
    }
    return std::sqrt(sum / double(n));
}

// The lossy formats' error against the original, and what a shift of one
// frame would cost (the 1234 Hz channel moves by up to 0.09 per frame).
struct FormatCase {
    const char* extension;
    const char* format;
    double rmsBound;  // the root mean square difference from the WAV
};
const FormatCase kFormats[] = {
    {"wav", "WAV", 0},    {"w64", "WAV", 0},      {"aiff", "AIFF", 0},        {"aifc", "AIFF", 0},
    {"flac", "FLAC", 0}, {"mp3", "MP3", 0.02}, {"ogg", "Ogg Vorbis", 0.01},
};
const double kOneFrameOff = 0.04;  // about 0.047 for these tones

TEST(Decoders, AlbumTracksDecodeToTheirOriginalsAtTheirExactLength) {
    for (int track = 1; track <= 4; ++track) {
        Decoded original = decodeAll("track" + std::to_string(track) + ".wav");
        ASSERT_TRUE(original.ok) << original.why;
        for (const FormatCase& c : kFormats) {
            std::string name = "track" + std::to_string(track) + "." + c.extension;
            SCOPED_TRACE(name);
            Decoded d = decodeAll(name);
            ASSERT_TRUE(d.ok) << d.why;
            EXPECT_STREQ(d.info.format, c.format);
            EXPECT_EQ(d.info.rate, 44100u);
            EXPECT_EQ(d.info.channels, 2);
            EXPECT_EQ(d.info.frames, kTrackFrames[track - 1]) << "encoder delay and padding removed";
            if (c.rmsBound == 0) {
                EXPECT_EQ(d.stereo, original.stereo);
            } else {
                EXPECT_LE(rmsDifference(d.stereo, original.stereo, 0), c.rmsBound);
                EXPECT_GT(rmsDifference(d.stereo, original.stereo, 1), kOneFrameOff);
                EXPECT_GT(rmsDifference(d.stereo, original.stereo, -1), kOneFrameOff);
            }
        }
    }
}

TEST(Decoders, OpusPlaysAt48kHzWithTheTracksLength) {
    for (int track = 1; track <= 4; ++track) {
        Decoded d = decodeAll("track" + std::to_string(track) + ".opus");
        ASSERT_TRUE(d.ok) << d.why;
        EXPECT_STREQ(d.info.format, "Ogg Opus");
        EXPECT_EQ(d.info.rate, 48000u);
        EXPECT_NEAR(double(d.info.frames), kTrackFrames[track - 1] * 48000.0 / 44100, 2);
        double peak = 0;
        for (double v : d.stereo) peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 0.5, 0.05) << "the tones at -6 dB";
    }
}

// Reads after a jump give the frames a straight decode gives there: to the
// bit for WAV, FLAC and Vorbis, MP3 within the last bit of a float (the
// 32-bit build's synthesis rounds differently once restarted). Opus lands
// on the frame too, but its
// decoder state takes a few tenths of a second to settle after a jump: the
// frames are compared once it has.
TEST(Decoders, SeekingLandsOnTheFrameAskedFor) {
    const struct {
        const char* name;
        double bound;
        int64_t settle;
    } cases[] = {{"track2.wav", 0, 0},
                 {"track2.flac", 0, 0},
                 {"track2.ogg", 0, 0},
                 {"track2.mp3", 1e-6, 0},
                 {"track2.opus", 1e-4, 15000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded straight = decodeAll(c.name);
        ASSERT_TRUE(straight.ok) << straight.why;
        MediaBytes bytes;
        std::string why;
        ASSERT_TRUE(openMediaFile(mediaPath(c.name).c_str(), &bytes, &why)) << why;
        Decoder decoder;
        ASSERT_TRUE(openDecoder(&bytes, &decoder, &why)) << why;
        const int64_t frames = decoder.info.frames;
        for (int64_t at : {frames / 2, int64_t(1), frames - 700 - c.settle, int64_t(12345), int64_t(0), frames / 3 + 17}) {
            const int64_t n = std::min<int64_t>(500 + c.settle, frames - at), settled = n - 500;
            std::vector<double> got(size_t(2 * n));
            EXPECT_EQ(decodeFramesAt(&decoder, at, n, got.data()), n) << at;
            got.erase(got.begin(), got.begin() + 2 * settled);
            std::vector<double> want(straight.stereo.begin() + 2 * (at + settled), straight.stereo.begin() + 2 * (at + n));
            EXPECT_LE(maxDifference(got, want, 0, got.size()), c.bound) << "at frame " << at;
        }
        closeDecoder(&decoder);
    }
}

// Each file plays what decodes or is refused with its reason; none crashes
// or hangs, and what plays is bounded and finite.
TEST(Decoders, DamagedAndDisguisedFilesPlayWhatDecodesOrAreRefused) {
    const struct {
        const char* name;
        const char* format;  // null: refused
        const char* reason;
    } cases[] = {
        {"truncated.mp3", "MP3", ""},
        {"bigtag.mp3", "MP3", ""},
        {"liartag.mp3", nullptr, "an ID3 tag that claims more than the file holds, and no audio"},
        {"badcrc.flac", "FLAC", ""},
        {"chained.ogg", "Ogg Vorbis", ""},
        {"mp3-named.wav", "MP3", ""},
        {"wav-named.flac", "WAV", ""},
        {"empty.mp3", nullptr, "an empty file"},
        {"noise.mp3", nullptr, ""},
        {"overfull-book.ogg", nullptr, "Ogg Vorbis codebooks do not decode"},
        {"broken-third-link.ogg", nullptr, "Ogg Vorbis headers do not decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decodeAll(c.name);
        EXPECT_EQ(d.ok, c.format != nullptr) << d.why;
        if (!d.ok) {
            if (*c.reason) {
                EXPECT_EQ(d.why, c.reason);
            }
            EXPECT_FALSE(d.why.empty());
            EXPECT_EQ(d.why.find('\n'), std::string::npos);
            continue;
        }
        EXPECT_STREQ(d.info.format, c.format);
        for (double v : d.stereo) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= kMaxFloatSample);
    }
}

TEST(Decoders, DamageKeepsTheLengthAndTheFramesAroundIt) {
    Decoded original = decodeAll("track2.flac");
    Decoded damaged = decodeAll("badcrc.flac");
    ASSERT_TRUE(original.ok && damaged.ok);
    ASSERT_EQ(damaged.info.frames, original.info.frames);
    size_t differing = 0;
    for (size_t i = 0; i < original.stereo.size(); ++i) differing += original.stereo[i] != damaged.stereo[i];
    EXPECT_GT(differing, 0u) << "the damaged frame plays as silence";
    EXPECT_LT(differing, original.stereo.size() / 4) << "only the damaged frames";
    EXPECT_EQ(maxDifference(original.stereo, damaged.stereo, 0, 2 * 4096), 0);

    // The second stream of the chained file has another rate: the first plays.
    Decoded chained = decodeAll("chained.ogg");
    EXPECT_EQ(chained.info.frames, kTrackFrames[0]);
    EXPECT_EQ(chained.info.rate, 44100u);
    // A truncated MP3 says its whole length and plays silence where it ends.
    Decoded truncated = decodeAll("truncated.mp3");
    EXPECT_EQ(truncated.info.frames, kTrackFrames[1]);
    EXPECT_EQ(maxDifference(truncated.stereo, std::vector<double>(truncated.stereo.size()), truncated.stereo.size() - 2000,
                            truncated.stereo.size()),
              0);
}

// A file longer than the window, cut to a quarter while it plays: what the
// window already holds plays, then the item ends there, with its length.
TEST(Decoders, AFileCutWhileItPlaysEndsWhereItsDataEnds) {
    for (const char* name : {"long.flac", "long.mp3"}) {
        SCOPED_TRACE(name);
        std::string copy = std::string("media_test_cut_") + name;
        std::filesystem::copy_file(mediaPath(name), copy, std::filesystem::copy_options::overwrite_existing);
        std::string why;
        MediaSource* s = openMediaSource(copy.c_str(), &why);
        ASSERT_NE(s, nullptr) << why;
        const double rate = s->nativeRate();
        const int64_t frames = std::llround(s->lengthSeconds() * rate);
        std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 4);
        std::vector<double> out(2 * 4096);
        int64_t done = 0, silentTail = 0;
        for (;;) {
            SourceBlock b = stereoRequest(double(done) / rate, rate, 4096, out.data());
            s->readBlock(&b);
            if (b.framesDone == 0) break;
            for (int32_t i = 0; i < b.framesDone; ++i) silentTail = out[2 * i] == 0 && out[2 * i + 1] == 0 ? silentTail + 1 : 0;
            done += b.framesDone;
        }
        EXPECT_LT(done, frames / 2);
        EXPECT_GE(done, std::llround(6 * rate)) << "the window read before the cut plays";
        EXPECT_EQ(silentTail, 0);
        EXPECT_EQ(std::llround(s->lengthSeconds() * rate), done);
        s->destroy();
        std::remove(copy.c_str());
    }
}

TEST(Decoders, EveryFormatNamesItsLibrary) {
    int32_t count = 0;
    const DecoderFormat* formats = decoderFormats(&count);
    ASSERT_EQ(count, 5);
    for (int32_t i = 1; i < count; ++i) {
        std::string library = formats[i].library;
        EXPECT_NE(library.find_first_of("0123456789"), std::string::npos) << library << ": with its version";
    }
}

}  // namespace
