// An album cut from one continuous signal into tracks of odd lengths
// (scripts/make-test-media.sh), played as a rotation through the real DLL:
// the tracks follow each other with no gap and no click. As WAV and FLAC the
// output is the original signal to the bit; as MP3 it is the tracks as the
// decoder gives them, one after the other, and within the codec's own error
// of the original at every boundary.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "host/media/decoder.h"
#include "tests/win32/host_test_support.h"
#include "tests/win32/hosted_test.h"

namespace {

const int64_t kTrackFrames[] = {75007, 101431, 39997, 114659};

std::string mediaPath(const std::string& name) { return std::string(SEMBRO_TEST_MEDIA_DIR) + "\\" + name; }

// A whole file as the host decodes it, as the floats the plug-in outputs.
bool decodeFile(const std::string& path, std::vector<float>* left, std::vector<float>* right) {
    MediaBytes bytes;
    std::string why;
    Decoder d;
    if (!openMediaFile(path.c_str(), &bytes, &why) || !openDecoder(&bytes, &d, &why)) {
        ADD_FAILURE() << path << ": " << why;
        return false;
    }
    const int64_t frames = d.info.frames;
    std::vector<double> stereo(size_t(2 * frames));
    decodeFramesAt(&d, 0, frames, stereo.data());
    closeDecoder(&d);
    for (int64_t i = 0; i < frames; ++i) {
        left->push_back(float(stereo[2 * i]));
        right->push_back(float(stereo[2 * i + 1]));
    }
    return true;
}

struct Rendered {
    std::vector<float> left, right;
};

Rendered renderAlbum(AEffect* effect, const char* extension, int32_t block, bool audioThread) {
    std::vector<std::string> tracks;
    int64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        tracks.push_back(mediaPath("track" + std::to_string(i + 1) + "." + extension));
        total += kTrackFrames[i];
    }
    setChunk(effect, encodeStateChunk(stateWith(tracks, {}, 1.0f, 0.0f)));  // random 0: the album in order
    MemorySink sink;
    PlayerSettings settings;
    settings.sampleRate = 44100;
    settings.blockFrames = block;
    settings.totalFrames = total;
    playInto(effect, &sink, settings, audioThread);
    return Rendered{sink.left, sink.right};
}

// The first frame where a and b differ by more than bound, or -1.
int64_t firstDifference(const Rendered& a, const std::vector<float>& left, const std::vector<float>& right,
                        double bound) {
    EXPECT_EQ(a.left.size(), left.size());
    for (size_t i = 0; i < left.size() && i < a.left.size(); ++i)
        if (std::fabs(a.left[i] - left[i]) > bound || std::fabs(a.right[i] - right[i]) > bound) {
            ADD_FAILURE() << "frame " << i << " holds " << describeFrame(a.left[i], a.right[i]) << ", expected "
                          << describeFrame(left[i], right[i]);
            return int64_t(i);
        }
    return a.left.size() == left.size() ? -1 : int64_t(std::min(a.left.size(), left.size()));
}

class GaplessAlbum : public HostedTest {};

TEST_F(GaplessAlbum, WavAndFlacTracksPlayAsTheOriginalSignalToTheBit) {
    std::vector<float> left, right;
    ASSERT_TRUE(decodeFile(mediaPath("album.wav"), &left, &right));
    for (const char* extension : {"wav", "flac"})
        for (int32_t block : {512, 4096}) {
            SCOPED_TRACE(std::string(extension) + " block " + std::to_string(block));
            HostedPlugin fresh;  // each render from a new instance, which starts at the queue's front
            std::string whyNot;
            ASSERT_TRUE(fresh.open(pluginDllPath(), &whyNot)) << whyNot;
            Rendered r = renderAlbum(fresh.effect(), extension, block, block == 4096);
            EXPECT_EQ(firstDifference(r, left, right, 0), -1);
            fresh.close();
        }
}

// At each boundary the MP3 album differs from the original no more than
// inside its tracks: the decoder's own error, with no gap and no shift.
TEST_F(GaplessAlbum, Mp3TracksFollowEachOtherWithinTheCodecsError) {
    std::vector<float> left, right, decodedLeft, decodedRight;
    ASSERT_TRUE(decodeFile(mediaPath("album.wav"), &left, &right));
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(decodeFile(mediaPath("track" + std::to_string(i) + ".mp3"), &decodedLeft, &decodedRight));
    ASSERT_EQ(decodedLeft.size(), left.size()) << "the encoder's delay and padding removed";
    Rendered r = renderAlbum(plugin.effect(), "mp3", 512, false);
    EXPECT_EQ(firstDifference(r, decodedLeft, decodedRight, 0), -1) << "each track as the decoder gives it";

    // The error against the original around each boundary (2,048 frames on
    // either side), against the error inside the tracks.
    auto rms = [&](int64_t from, int64_t to) {
        double sum = 0;
        for (int64_t i = from; i < to; ++i) {
            double dl = r.left[size_t(i)] - left[size_t(i)], dr = r.right[size_t(i)] - right[size_t(i)];
            sum += dl * dl + dr * dr;
        }
        return std::sqrt(sum / double(2 * (to - from)));
    };
    auto peak = [&](int64_t from, int64_t to) {
        double worst = 0;
        for (int64_t i = from; i < to; ++i)
            worst = std::max({worst, std::fabs(double(r.left[size_t(i)]) - left[size_t(i)]),
                              std::fabs(double(r.right[size_t(i)]) - right[size_t(i)])});
        return worst;
    };
    const int64_t reach = 2048;
    double inside = rms(reach, int64_t(left.size()) - reach);
    int64_t boundary = 0;
    for (int i = 0; i < 3; ++i) {
        boundary += kTrackFrames[i];
        double around = rms(boundary - reach, boundary + reach);
        std::printf("MP3 boundary %d: error %.4f rms, %.4f at most around it; %.4f rms, %.4f at most over the album\n",
                    i + 1, around, peak(boundary - reach, boundary + reach), inside,
                    peak(reach, int64_t(left.size()) - reach));
        EXPECT_LT(around, 0.03) << "boundary " << i + 1;
        EXPECT_LT(around, 3 * inside) << "boundary " << i + 1;
    }
}

// A station's folder of mixed formats, with files that cannot play among
// them, through the console program: every playable item is heard once in
// the first round, in name order, and the others are named once each.
TEST_F(GaplessAlbum, AMixedFolderBecomesAProjectAndEveryItemPlays) {
    std::string folder = freshFolder("mixed-library");
    std::string library = folder + "\\library";
    ASSERT_TRUE(CreateDirectoryA(library.c_str(), nullptr));
    const char* const playable[] = {"track1.flac", "track1.wav", "track2.mp3", "track3.ogg", "track4.opus"};
    const char* const unplayable[] = {"empty.mp3", "liartag.mp3"};
    for (const char* name : playable) ASSERT_TRUE(CopyFileA(mediaPath(name).c_str(), (library + "\\" + name).c_str(), FALSE));
    for (const char* name : unplayable) ASSERT_TRUE(CopyFileA(mediaPath(name).c_str(), (library + "\\" + name).c_str(), FALSE));
    const std::string project = folder + "\\library.shpj", log = folder + "\\play.log";
    ChildResult made = runChild(hostExePath(), {"new-project", project, "--normal", library, "--param", "random=0",
                                                "--plugin", pluginDllPath()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ChildResult r = runChild(hostExePath(), {"render", project, folder + "\\out.wav", "--seconds", "8", "--log", log,
                                             "--no-save", "--plugin", pluginDllPath()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string played = fileText(log);
    size_t at = 0;
    for (const char* name : playable) {
        size_t found = played.find(library + "\\" + name, at);
        EXPECT_NE(found, std::string::npos) << name << " in\n" << played;
        if (found != std::string::npos) at = found;
    }
    for (const char* name : unplayable) {
        EXPECT_EQ(played.find(name), std::string::npos) << name;
        std::string said = "cannot play " + library + "\\" + name + ":";
        size_t first = r.output.find(said);
        EXPECT_NE(first, std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(said, first + 1), std::string::npos) << "named once: " << r.output;
    }
    EXPECT_TRUE(r.output.find("0.000 s of silence") != std::string::npos) << r.output;
}

}  // namespace
