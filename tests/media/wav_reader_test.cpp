/*
 * Builds WAV files byte by byte in memory, decodes each with decodeWav and compares frame counts,
 * channel counts, rates, the truncated flag and exact sample values with numbers worked out by
 * hand. The builders for RIFF come from wav_bytes.h; those for RF64 and Wave64 are here, since
 * their sizes are 64-bit and laid out differently. Most tests walk a table of named cases, with
 * SCOPED_TRACE putting the case's name on a failure. A decoded clip holds buffers that the test
 * gives back with releaseClip once its samples are checked. The last test feeds damaged bytes and
 * checks only bounds, as the right samples are not defined there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host/media/wav_reader.h"
#include "wav_bytes.h"

namespace {

// Copies each float's bits as they lie in memory, so NaN, infinity and subnormals reach the
// decoder unchanged. WAV data is little-endian, so this relies on a little-endian host: 0.5f is
// 0x3F000000 and gives the bytes 00 00 00 3F.
Bytes floatBytes(std::initializer_list<float> values) {
    Bytes b;
    for (float f : values) {
        uint8_t raw[4];
        std::memcpy(raw, &f, 4);
        b.insert(b.end(), raw, raw + 4);
    }
    return b;
}

Bytes doubleBytes(std::initializer_list<double> values) {
    Bytes b;
    for (double d : values) {
        uint8_t raw[8];
        std::memcpy(raw, &d, 8);
        b.insert(b.end(), raw, raw + 8);
    }
    return b;
}

// One decode's outcome. It has no destructor of its own that frees the clip, so whoever calls
// decode must pass clip to releaseClip after a success.
struct Decoded {
    bool ok;
    StereoClip clip;
    std::string why;
};

Decoded decode(const Bytes& bytes) {
    Decoded d;
    d.ok = decodeWav(bytes.data(), bytes.size(), &d.clip, &d.why);
    return d;
}

// Integer samples are divided by half their range. 8-bit PCM is unsigned around 0x80, so 0xC0
// gives (192 - 128) / 128 = 0.5; wider PCM is signed and little-endian, so 00 40 is 0x4000 / 32768
// = 0.5. With 20 valid bits in 24 the divisor is still that of the container: 10 00 00 gives 16 /
// 8388608.
TEST(WavReader, EveryFormatDecodesKnownValuesExactly) {
    const double inf = INFINITY, nan = NAN;
    struct Case {
        const char* name;
        Bytes fmt;
        Bytes data;
        // One value per frame, as every case is mono. Floats are limited to -4 and 4, so 3.99
        // passes while -4.5 becomes -4; NaN and infinity become 0 rather than the limit. 1.2e-38f
        // lies just above the smallest normal float and is kept, where 1e-40f turns into 0. It is
        // written as a widened float because the double 1.2e-38 is a different number.
        std::vector<double> expected;
    } cases[] = {
        {"pcm8", plainFmt(1, 1, 8), {0x00, 0x80, 0xFF, 0xC0}, {-1, 0, 127 / 128.0, 0.5}},
        {"pcm16", plainFmt(1, 1, 16), {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0xFF, 0xFF},
         {-1, 32767 / 32768.0, 0.5, -1 / 32768.0}},
        {"pcm24", plainFmt(1, 1, 24), {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF},
         {-1, 8388607 / 8388608.0, 0.5, -1 / 8388608.0}},
        {"pcm32", plainFmt(1, 1, 32),
         {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00},
         {-1, 2147483647 / 2147483648.0, 0.5, 1 / 2147483648.0}},
        {"float32 with non-finite values as silence", plainFmt(3, 1, 32), floatBytes({0.25f, -1.0f, float(nan), float(inf)}),
         {0.25, -1, 0, 0}},
        {"float64", plainFmt(3, 1, 64), doubleBytes({0.1, -0.75, -inf, 1e-300}), {0.1, -0.75, 0, 1e-300}},
        {"floats over full scale clamped", plainFmt(3, 1, 64), doubleBytes({3.99, -4.5, 1e300, -nan}), {3.99, -4, 4, 0}},
        {"float32 subnormals as silence", plainFmt(3, 1, 32), floatBytes({1e-40f, -1e-45f, 1.2e-38f, 0.5f}),
         {0, 0, double(1.2e-38f), 0.5}},
        {"float64 subnormals as silence", plainFmt(3, 1, 64), doubleBytes({4.9e-324, -1e-310, 2.3e-308}), {0, 0, 2.3e-308}},
        {"extensible pcm16", extensibleFmt(1, 1, 16, 16), {0x00, 0xC0, 0x01, 0x00}, {-0.5, 1 / 32768.0}},
        {"extensible pcm24 with 20 valid bits", extensibleFmt(1, 1, 24, 20), {0x00, 0x00, 0x80, 0x10, 0x00, 0x00},
         {-1, 16 / 8388608.0}},
        {"extensible float32", extensibleFmt(3, 1, 32, 32), floatBytes({-0.125f, 0.5f}), {-0.125, 0.5}},
        {"extensible float64", extensibleFmt(3, 1, 64, 0), doubleBytes({0.3}), {0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(wav(c.fmt, c.data));
        ASSERT_TRUE(d.ok) << d.why;
        // Stops the test on a mismatch, because the loop below indexes left and right by the
        // expected count.
        ASSERT_EQ(d.clip.frames, int64_t(c.expected.size()));
        EXPECT_EQ(d.clip.fileChannels, 1);
        EXPECT_EQ(d.clip.rate, 44100);
        EXPECT_FALSE(d.clip.truncated);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Exact comparison holds because integer samples divide by a power of two, which a
            // double represents without rounding, and floats widen without loss.
            EXPECT_EQ(d.clip.left[i], c.expected[i]) << i;
            EXPECT_EQ(d.clip.right[i], c.expected[i]) << "mono plays on both channels, frame " << i;
        }
        releaseClip(&d.clip);
    }
}

// RF64: "RF64" (or "BW64"), then a ds64 chunk with the 64-bit sizes, and a
// data chunk whose own size is 0xFFFFFFFF.
Bytes rf64(const char* magic, const Bytes& fmt, const Bytes& data, uint64_t dataSize) {
    // Three 64-bit fields, low half first: the RIFF size, zero until the whole body is known, then
    // the data size, then a sample count left at zero.
    Bytes ds64;
    for (uint64_t v : {uint64_t(0), dataSize, uint64_t(0)}) {
        put32(&ds64, uint32_t(v));
        put32(&ds64, uint32_t(v >> 32));
    }
    // An empty table of further chunk sizes, which brings the ds64 body to 28 bytes.
    put32(&ds64, 0);
    Bytes body = chunk("ds64", ds64);
    Bytes f = chunk("fmt ", fmt), d = chunk("data", data, 0xFFFFFFFF);
    body.insert(body.end(), f.begin(), f.end());
    body.insert(body.end(), d.begin(), d.end());
    Bytes b(magic, magic + 4);
    // The 32-bit size field is filled with ones to say that the real size is in ds64.
    put32(&b, 0xFFFFFFFF);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    // Must come after all chunks are in body; the 4 is for "WAVE". With three 16-bit mono samples,
    // body is 36 + 24 + 14 = 74 bytes and the size 78, which is the 86-byte file less its first 8.
    uint64_t riffSize = 4 + body.size();
    // Offset 8 skips the ds64 chunk's own tag and size, so this fills its first field, lowest byte
    // first.
    for (int i = 0; i < 8; ++i) body[8 + i] = uint8_t(riffSize >> (8 * i));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Wave64: GUIDs for tags, 64-bit sizes that count the chunk's own header,
// chunks aligned to 8 bytes.
Bytes wave64Chunk(const char* tag, const Bytes& body) {
    // The four letters and the twelve bytes after them make up the 16-byte GUID.
    Bytes b(tag, tag + 4);
    b.insert(b.end(), {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A});
    // 24 is the GUID and the size field itself. The padding added below is not counted: a 3-byte
    // body gives size 27 in a chunk of 32 bytes, and 6 bytes of data give size 30, leaving 2 bytes
    // of padding, the room of one 16-bit mono frame.
    uint64_t size = 24 + body.size();
    put32(&b, uint32_t(size));
    put32(&b, uint32_t(size >> 32));
    b.insert(b.end(), body.begin(), body.end());
    while (b.size() % 8) b.push_back(0);
    return b;
}

Bytes wave64(std::initializer_list<Bytes> chunks) {
    Bytes b = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    Bytes body = {'w', 'a', 'v', 'e', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    // Counts the whole file: 24 for the outer GUID and this field, then body, which already holds
    // the "wave" GUID. The chunks start at offset 40, a multiple of 8, so padding each chunk's
    // length alone keeps them all aligned.
    uint64_t size = 24 + body.size();
    put32(&b, uint32_t(size));
    put32(&b, uint32_t(size >> 32));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(WavReader, LongRecordingContainersDecodeLikeRiff) {
    const Bytes data = {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F};  // 0.5, -0.5, 32767/32768
    const std::vector<double> expected = {0.5, -0.5, 32767 / 32768.0};
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"RF64", rf64("RF64", plainFmt(1, 1, 16), data, data.size())},
        {"BW64", rf64("BW64", plainFmt(1, 1, 16), data, data.size())},
        {"Wave64", wave64({wave64Chunk("fmt ", plainFmt(1, 1, 16)), wave64Chunk("junk", {1, 2, 3}),
                           wave64Chunk("data", data)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.file);
        ASSERT_TRUE(d.ok) << d.why;
        // libsndfile counts a Wave64 data chunk's padding as frames of silence.
        ASSERT_EQ(d.clip.frames, std::string(c.name) == "Wave64" ? 4 : 3);
        EXPECT_FALSE(d.clip.truncated);
        // Compares only the three frames written, which leaves out the fourth that Wave64 gives.
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d.clip.left[i], expected[i]) << i;
        releaseClip(&d.clip);
    }
    // A ds64 size past the end keeps the frames that are there; a file
    // named RF64 without its ds64 chunk plays as RIFF.
    Decoded past = decode(rf64("RF64", plainFmt(1, 1, 16), data, uint64_t(1) << 40));
    // The ds64 chunk claims 2^40 bytes of data where six are present, so three 16-bit frames
    // remain.
    ASSERT_TRUE(past.ok) << past.why;
    EXPECT_EQ(past.clip.frames, 3);
    releaseClip(&past.clip);
    Bytes noDs64 = riff({chunk("fmt ", plainFmt(1, 1, 16)), chunk("data", data)});
    // Only the magic changes; the 32-bit sizes stay real ones, so the file can still be walked as
    // RIFF.
    std::memcpy(noDs64.data(), "RF64", 4);
    Decoded asRiff = decode(noDs64);
    ASSERT_TRUE(asRiff.ok) << asRiff.why;
    EXPECT_EQ(asRiff.clip.frames, 3);
    releaseClip(&asRiff.clip);
    Bytes tiny = wave64({wave64Chunk("fmt ", plainFmt(1, 1, 16))});
    // Offset 16 is the low byte of the 64-bit size. It held 80 (24 + 16 + a 40-byte fmt chunk) and
    // the higher bytes are zero, so the size becomes 8, less than the 24 bytes of the header.
    tiny[16] = 8;  // a Wave64 size smaller than its header
    EXPECT_FALSE(decode(tiny).ok);
}

TEST(WavReader, StereoAsItIsAndMoreChannelsGiveTheFirstTwo) {
    struct Case {
        const char* name;
        Bytes fmt;
        int channels;
    } cases[] = {
        {"stereo", plainFmt(1, 2, 16), 2},
        {"three channels", plainFmt(1, 3, 16), 3},
        {"5.1 extensible", extensibleFmt(1, 6, 16, 16), 6},
        {"64 channels", plainFmt(1, 64, 16), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two frames; sample (frame f, channel k) holds 256 * (16 f + k + 1).
        Bytes data;
        // Values repeat every 16 channels but differ between frames: frame 0 holds 256 to 4096 and
        // frame 1 holds 4352 to 8192. A reader that took a wrong step between frames of the
        // 64-channel file, say 16 channels, would find 256 where 4352 belongs.
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < c.channels; ++k) put16(&data, uint32_t(256 * (16 * f + (k % 16) + 1)));
        Decoded d = decode(wav(c.fmt, data));
        ASSERT_TRUE(d.ok) << d.why;
        ASSERT_EQ(d.clip.frames, 2);
        EXPECT_EQ(d.clip.fileChannels, c.channels);
        for (int f = 0; f < 2; ++f) {
            // The file's first channel goes to left and its second to right, whatever the others
            // hold; for frame 1 that is 4352 and 4608 over 32768.
            EXPECT_EQ(d.clip.left[f], 256 * (16 * f + 1) / 32768.0);
            EXPECT_EQ(d.clip.right[f], 256 * (16 * f + 2) / 32768.0);
        }
        releaseClip(&d.clip);
    }
}

// A chunk with an odd size is followed by a pad byte its size does not count. The 3-byte LIST
// chunk therefore takes 12 bytes, and a walk that forgot the pad would look for the next tag one
// byte early.
TEST(WavReader, WalksChunksWithPaddingInAnyOrder) {
    Bytes pcm = {0x00, 0x40, 0x00, 0xC0};  // 0.5, -0.5
    Bytes fmt = plainFmt(1, 1, 16);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"odd-sized chunk padded before fmt",
         riff({chunk("LIST", {1, 2, 3}), chunk("fmt ", fmt), chunk("data", pcm)})},
        {"BWF: its bext chunk before fmt", riff({chunk("bext", Bytes(602, 0x20)), chunk("fmt ", fmt), chunk("data", pcm)})},
        {"unknown chunks around", riff({chunk("fmt ", fmt), chunk("fact", {4, 0, 0, 0}), chunk("data", pcm),
                                        chunk("junk", {9, 9, 9})})},
        {"fmt chunk longer than 16 bytes", riff({chunk("fmt ", [&] {
                                                      Bytes f = fmt;
                                                      // Makes the fmt body 18 bytes, so the walk has to
                                                      // advance by the declared size and not by a fixed
                                                      // 16.
                                                      put16(&f, 0);  // cbSize of a WAVEFORMATEX
                                                      return f;
                                                  }()),
                                                 chunk("data", pcm)})},
        {"trailing bytes past the RIFF size", [&] {
             Bytes f = wav(fmt, pcm);
             // Added after wav has written the RIFF size, so that size does not cover these bytes.
             f.insert(f.end(), {'T', 'A', 'G', 2, 0, 0, 0, 1, 1});
             return f;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.file);
        ASSERT_TRUE(d.ok) << d.why;
        ASSERT_EQ(d.clip.frames, 2);
        EXPECT_EQ(d.clip.left[0], 0.5);
        EXPECT_EQ(d.clip.left[1], -0.5);
        EXPECT_FALSE(d.clip.truncated);
        releaseClip(&d.clip);
    }
}

// A data chunk cut short by the file's end keeps its whole frames and is
// marked truncated; one that ends inside a frame (libsndfile does not say)
// or inside a RIFF size that is too small plays every whole frame there is.
TEST(WavReader, TruncatedDataKeepsWholeFrames) {
    // Two 16-bit channels make a frame of 4 bytes, so the 22 bytes below hold five and a half
    // frames. A declared size of 32 promises eight. The small RIFF size covers "WAVE", the 24-byte
    // fmt chunk, the data header and 13 of 24 data bytes, yet all six frames are expected.
    Bytes fmt = plainFmt(1, 2, 16);
    Bytes fiveAndAHalfFrames(22, 0x11);
    struct Case {
        const char* name;
        Bytes file;
        int64_t frames;
        bool truncated;
    } cases[] = {
        {"data chunk declared longer than the file", riff({chunk("fmt ", fmt), chunk("data", fiveAndAHalfFrames, 32)}),
         5, true},
        {"data chunk ending inside a frame", wav(fmt, fiveAndAHalfFrames), 5, false},
        {"RIFF size ending inside the data", riff({chunk("fmt ", fmt), chunk("data", Bytes(24, 0x11))}, 4 + 24 + 8 + 13),
         6, false},
        {"less than one frame", riff({chunk("fmt ", fmt), chunk("data", {1, 2, 3}, 400)}), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.file);
        ASSERT_TRUE(d.ok) << d.why;
        // A file with less than one frame still decodes: success with zero frames and truncated
        // set, not a refusal.
        EXPECT_EQ(d.clip.frames, c.frames);
        EXPECT_EQ(d.clip.truncated, c.truncated);
        for (int64_t i = 0; i < d.clip.frames; ++i) EXPECT_EQ(d.clip.left[i], 0x1111 / 32768.0);
        releaseClip(&d.clip);
    }
}

TEST(WavReader, EmptyDataAndExtremeRatesAndChannelsAreValid) {
    // 1 and 1,000,000 are the lowest and highest rates accepted; zero and 1,000,001 are among the
    // malformed files below. At 8 bits and 64 channels a frame is 64 bytes, so the data is exactly
    // one frame.
    for (uint32_t rate : {1u, 8000u, 1000000u}) {
        Decoded d = decode(wav(plainFmt(1, 64, 8, rate), Bytes(64, 0x80)));
        ASSERT_TRUE(d.ok) << d.why;
        EXPECT_EQ(d.clip.rate, rate);
        EXPECT_EQ(d.clip.frames, 1);
        releaseClip(&d.clip);
    }
    Decoded empty = decode(wav(plainFmt(1, 2, 16), {}));
    ASSERT_TRUE(empty.ok) << empty.why;
    EXPECT_EQ(empty.clip.frames, 0);
    // A clip without frames has no buffer, so success does not promise that left can be read;
    // frames has to be checked first.
    EXPECT_EQ(empty.clip.left, nullptr);
}

TEST(WavReader, MalformedFilesAreRejectedWithAReason) {
    Bytes pcm(8, 0);
    Bytes fmt16 = plainFmt(1, 2, 16);
    // Puts a given fmt body in front of the same 8 bytes of valid data, so that the fmt chunk
    // alone is at fault.
    auto withFmt = [&](Bytes fmt) { return wav(fmt, pcm); };
    Bytes shortExtensible = plainFmt(0xFFFE, 2, 16);
    // States an extension of 22 bytes and then ends, so the body is 18 bytes long instead of 40.
    put16(&shortExtensible, 22);
    Bytes smallCb = extensibleFmt(1, 2, 16, 16);
    // Offset 16 is the low byte of the extension's stated size, which goes from 22 to 20 while the
    // bytes themselves stay.
    smallCb[16] = 20;
    Bytes oddGuid = extensibleFmt(1, 2, 16, 16);
    // Changes the last byte of the subformat GUID, so its leading tag still says PCM but the GUID
    // as a whole is not the standard one.
    oddGuid.back() ^= 1;
    struct Case {
        const char* name;
        Bytes file;
        // Compared with the decoder's message only for the channel and rate limits; for the other
        // cases it just tells the reader what is wrong with the file.
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"header only", {'R', 'I', 'F', 'F'}, "not a RIFF/WAVE file"},
        {"big-endian RIFX", [&] {
             Bytes f = withFmt(fmt16);
             f[3] = 'X';
             return f;
         }(), "not a RIFF/WAVE file"},
        {"not WAVE", [&] {
             Bytes f = withFmt(fmt16);
             // Offset 8 is the first letter of "WAVE", after the tag and the size.
             f[8] = 'A';
             return f;
         }(), "not a RIFF/WAVE file"},
        {"RIFF size below 4", riff({chunk("fmt ", fmt16), chunk("data", pcm)}, 3), "RIFF size too small"},
        {"no fmt", riff({chunk("data", pcm)}), "no fmt chunk"},
        {"no data", riff({chunk("fmt ", fmt16)}), "no data chunk"},
        {"only WAVE", riff({}), "no fmt chunk"},
        {"short fmt", withFmt(Bytes(fmt16.begin(), fmt16.begin() + 14)), "fmt chunk shorter than 16 bytes"},
        {"fmt past the end", riff({chunk("fmt ", fmt16, 200)}), "fmt chunk runs past the end"},
        {"fmt size near 2^32", riff({chunk("fmt ", fmt16, 0xFFFFFFFF)}), "fmt chunk runs past the end"},
        {"huge chunk before data", riff({chunk("fmt ", fmt16), chunk("junk", {1, 2}, 0xFFFFFFFE), chunk("data", pcm)}),
         "no data chunk"},
        {"two fmt chunks", riff({chunk("fmt ", fmt16), chunk("fmt ", fmt16), chunk("data", pcm)}), "two fmt chunks"},
        {"two data chunks", riff({chunk("fmt ", fmt16), chunk("data", pcm), chunk("data", pcm)}), "two data chunks"},
        {"more chunks than any writer makes", [&] {
             Bytes f = riff({chunk("fmt ", fmt16), chunk("data", pcm)});
             // With fmt and data this makes 4,098 chunks, each added one an 8-byte header with no
             // body.
             for (int i = 0; i < 4096; ++i) {
                 Bytes c = chunk("junk", {});
                 f.insert(f.end(), c.begin(), c.end());
             }
             // The RIFF size must grow with the appended chunks, or they would lie outside it. The
             // file is 52 + 32768 = 32820 bytes, so the size is 32812, or 0x802C; the fourth byte
             // stays zero.
             f[4] = uint8_t(f.size() - 8);
             f[5] = uint8_t((f.size() - 8) >> 8);
             f[6] = uint8_t((f.size() - 8) >> 16);
             return f;
         }(), "more than 4,096 chunks"},
        {"zero channels", withFmt(fmtBody(1, 0, 44100, 0, 16)), "zero channels"},
        {"65 channels", withFmt(plainFmt(1, 65, 16)), "more than 64 channels"},
        {"zero rate", withFmt(plainFmt(1, 2, 16, 0)), "zero sample rate"},
        {"rate above 1 MHz", withFmt(plainFmt(1, 2, 16, 1000001)), "sample rate above 1,000,000"},
        {"ADPCM", withFmt(plainFmt(2, 2, 4)), "not PCM or float samples"},
        {"12-bit PCM", withFmt(fmtBody(1, 2, 44100, 4, 12)), "unsupported bits per sample"},
        {"zero bits", withFmt(fmtBody(1, 2, 44100, 4, 0)), "unsupported bits per sample"},
        {"16-bit float", withFmt(plainFmt(3, 2, 16)), "unsupported bits per sample"},
        {"24-bit float", withFmt(plainFmt(3, 1, 24)), "unsupported bits per sample"},
        {"block align too small", withFmt(fmtBody(1, 2, 44100, 2, 16)), "block align does not match"},
        {"block align zero", withFmt(fmtBody(1, 2, 44100, 0, 16)), "block align does not match"},
        {"block align padded", withFmt(fmtBody(1, 2, 44100, 6, 16)), "block align does not match"},
        {"extensible without extension", withFmt(shortExtensible), "extensible fmt chunk shorter than 40 bytes"},
        {"extensible extension too small", withFmt(smallCb), "extension shorter than 22 bytes"},
        {"extensible unknown subformat", withFmt(oddGuid), "unknown extensible subformat"},
        {"extensible ADPCM subformat", withFmt(extensibleFmt(2, 2, 16, 16)), "not PCM or float samples"},
        {"extensible valid bits above container", withFmt(extensibleFmt(1, 2, 16, 17)), "more valid bits"},
    };
    // libsndfile refuses in its own words; what it plays instead (a RIFF
    // size that is too small, many chunks, a block align it can do without)
    // stays within the data's bytes and the sample bounds. The host's own
    // limits keep their reasons.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.file);
        bool ours = std::string(c.reason).find("more than 64 channels") != std::string::npos ||
                    std::string(c.reason).find("sample rate above") != std::string::npos;
        if (ours) {
            EXPECT_FALSE(d.ok);
            EXPECT_NE(d.why.find(c.reason), std::string::npos) << d.why;
        }
        if (!d.ok) {
            EXPECT_FALSE(d.why.empty());
            // A refusal must leave the clip empty, which is why this path can go on without
            // releasing it.
            EXPECT_EQ(d.clip.left, nullptr);
            EXPECT_EQ(d.clip.frames, 0);
            continue;
        }
        // A sample takes at least one byte in every accepted format, so a decoder that stays
        // within the file cannot give more samples than the file has bytes.
        EXPECT_LE(d.clip.frames * d.clip.fileChannels, int64_t(c.file.size()));
        for (int64_t i = 0; i < d.clip.frames; ++i) EXPECT_LE(std::fabs(d.clip.left[i]), kMaxFloatSample);
        releaseClip(&d.clip);
    }
    std::string why;
    StereoClip clip;
    // A null pointer is refused even when the length given with it is not zero.
    EXPECT_FALSE(decodeWav(nullptr, 10, &clip, &why));
    EXPECT_FALSE(decodeWav(nullptr, 0, &clip, nullptr));  // no reason wanted
}

// Every prefix and every single-byte corruption of a small file decodes or
// is refused; the sanitizers catch any read outside the buffer.
TEST(WavReader, PrefixesAndCorruptionsNeverReadOutside) {
    // Odd sizes on purpose: a padded LIST chunk, and 24-bit samples in three channels, so a frame
    // is 9 bytes and the 45 bytes of data are five frames. The whole file is 126 bytes.
    Bytes file = riff({chunk("LIST", {1, 2, 3}), chunk("fmt ", extensibleFmt(1, 3, 24, 24)), chunk("data", Bytes(45, 7))});
    for (size_t n = 0; n <= file.size(); ++n) {
        Bytes prefix(file.begin(), file.begin() + n);  // exact-size copy, so overreads are seen
        StereoClip clip;
        std::string why;
        if (decodeWav(prefix.data(), prefix.size(), &clip, &why)) {
            // 9 bytes a frame, as the fmt chunk is intact in any prefix that decodes.
            EXPECT_LE(clip.frames * 9, int64_t(n));
        } else {
            EXPECT_FALSE(why.empty());
        }
        // Also runs after a refusal, so releaseClip has to accept a clip that holds nothing.
        releaseClip(&clip);
    }
    for (size_t i = 0; i < file.size(); ++i) {
        // The ends of the signed and unsigned byte ranges, and one. Where the byte already has the
        // value, the file is simply the good one.
        for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes bad = file;
            bad[i] = v;
            StereoClip clip;
            if (decodeWav(bad.data(), bad.size(), &clip, nullptr)) {
                EXPECT_GE(clip.fileChannels, 1);
                // Looser than the bound for prefixes, because a changed fmt byte can alter the
                // channels or the sample size; a frame is then only known to take one byte or
                // more.
                EXPECT_LE(clip.frames, int64_t(bad.size()));
            }
            releaseClip(&clip);
        }
    }
}

}  // namespace
