// Titles from tags: the tags of files made by Debian's encoders
// (scripts/make-tagged-media.sh), MP3 tags built byte by byte (ID3v2.3 and
// 2.4 in their text encodings, ID3v1 in ISO 8859-1), and how the title is
// made from what the tags give.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/media/media_tags.h"
#include "tests/media/test_media.h"

namespace {

std::string taggedPath(const std::string& name) {
    return testMediaPath("tagged", name);
}

// Gives an empty vector when the file can't be opened; the caller asserts that it isn't empty
// before building on it.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
    return bytes;
}

// The title is made even when reading fails: the tags are then expected to be empty and the
// plug-in's title comes out. Whether the read worked is passed back apart from the title, since
// both outcomes can give the same text.
std::string titleOfFile(const std::string& name, bool* read) {
    MediaTags tags;
    std::string why;
    *read = readMediaTags(taggedPath(name).c_str(), &tags, &why);
    return titleFromTags(tags, "plug-in title");
}

TEST(MediaTags, TitlesOfEncodedFiles) {
    struct Case {
        const char* file;
        const char* title;
    } cases[] = {
        {"both.flac", "Caf\xC3\xA9 Tacvba - Eres"},            // field names in any letter case
        {"both.oga", "Ogg Band - Ogg Tune"},                     // Ogg FLAC
        {"both.ogg", "Band - Caf\xC3\xA9 Tacvba Live"},         // the first of two artists
        {"title-only.ogg", "Only The Title"},
        {"artist-only.ogg", "plug-in title"},                     // an artist is no title
        {"both.opus", "Opus Band - Opus Tune"},
        {"lame-tagged.mp3", "Mp3 Band - Mp3 Tune"},
        {"untagged.flac", "plug-in title"},
        {"untagged.mp3", "plug-in title"},
    };
    for (const Case& c : cases) {
        bool read = false;
        EXPECT_EQ(titleOfFile(c.file, &read), c.title) << c.file;
        // Files without tags count as read too. Having no title is a normal result, not an error.
        EXPECT_TRUE(read) << c.file;
    }
}

TEST(MediaTags, FilesWithoutKnownTagsFallBack) {
    bool read = true;
    EXPECT_EQ(titleOfFile("no-such-file.mp3", &read), "plug-in title");
    EXPECT_FALSE(read);
    MediaBytes bytes;
    const uint8_t text[] = "just some text, no media";
    // Opening memory succeeds for plain text as well; the refusal, with its reason, comes only
    // when the tags are read.
    ASSERT_TRUE(openMediaMemory(text, sizeof text, &bytes));
    MediaTags tags;
    std::string why;
    EXPECT_FALSE(readMediaTagsFrom(&bytes, &tags, &why));
    EXPECT_FALSE(why.empty());
}

// --- MP3 tags by hand, over the audio of an untagged MP3 ---

std::vector<uint8_t> bigEndian32(uint32_t n, bool synchsafe) {
    // Synchsafe numbers carry 7 bits in each byte and leave the top bit clear, so a size can't
    // look like an MPEG sync. For example 200 (0xC8) becomes 0x0148: the low 7 bits give 0x48 and
    // bit 7 moves up to bit 8. Only 28 bits fit; higher ones are dropped.
    if (synchsafe) n = (n & 0x7F) | (n & 0x3F80) << 1 | (n & 0x1FC000) << 2 | (n & 0xFE00000) << 3;
    return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

// One text frame: its encoding byte, then the text as given.
std::vector<uint8_t> id3Frame(const char* id, uint8_t encoding, const std::string& text, int version) {
    std::vector<uint8_t> frame(id, id + 4);
    // The size counts the encoding byte as well as the text, so "Tune \xFC" with its 6 bytes gives
    // 7. ID3v2.4 stores frame sizes synchsafe and 2.3 as plain numbers; below 128 the two look the
    // same.
    std::vector<uint8_t> size = bigEndian32(uint32_t(text.size() + 1), version == 4);
    frame.insert(frame.end(), size.begin(), size.end());
    // Two flag bytes, both zero, close the frame header; the encoding byte is already part of the
    // content.
    frame.insert(frame.end(), {0, 0, encoding});
    frame.insert(frame.end(), text.begin(), text.end());
    return frame;
}

std::vector<uint8_t> id3v2(int version, const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> body;
    for (const auto& f : frames) body.insert(body.end(), f.begin(), f.end());
    std::vector<uint8_t> tag = {'I', 'D', '3', uint8_t(version), 0, 0};
    // Unlike frame sizes, the tag's own size is synchsafe in both versions. It counts the frames
    // only, not this 10-byte header.
    std::vector<uint8_t> size = bigEndian32(uint32_t(body.size()), true);
    tag.insert(tag.end(), size.begin(), size.end());
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

// 128 bytes: "TAG", title, artist, then album, year, comment, genre empty.
std::vector<uint8_t> id3v1(const std::string& title, const std::string& artist) {
    std::vector<uint8_t> tag = {'T', 'A', 'G'};
    auto field = [&](const std::string& text, size_t size) {
        std::string padded = text.substr(0, size);
        // An empty title therefore becomes 30 spaces, and the reader has to trim it back to
        // nothing before it can fall back.
        padded.resize(size, ' ');  // taggers pad with spaces or NULs
        tag.insert(tag.end(), padded.begin(), padded.end());
    };
    field(title, 30);
    field(artist, 30);
    // The letters and two fields take 3 + 30 + 30 = 63 bytes; the other 65 are filled with zeros.
    tag.resize(128, 0);
    return tag;
}

std::string utf16le(const std::string& ascii) {
    // Starts with the little-endian byte order mark. Each character is followed by a zero byte,
    // which is right for ASCII only. The zero is added as a char, because a "\0" string literal
    // would add nothing.
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string(1, c) + '\0';
    return out;
}

TEST(MediaTags, Mp3TagsInTheirEncodings) {
    std::vector<uint8_t> audio = fileBytes(taggedPath("untagged.mp3"));
    ASSERT_FALSE(audio.empty());
    const std::vector<uint8_t> none;
    struct Case {
        const char* what;
        std::vector<uint8_t> front, back;
        const char* title;
    } cases[] = {
        {"2.3, ISO 8859-1 title and UTF-16 artist",
         id3v2(3, {id3Frame("TIT2", 0, "Tune \xFC", 3), id3Frame("TPE1", 1, utf16le("Band"), 3)}), none,
         "Band - Tune \xC3\xBC"},
        {"2.4, UTF-8 title alone", id3v2(4, {id3Frame("TIT2", 3, "D\xC3\xA9j\xC3\xA0 vu", 4)}), none,
         "D\xC3\xA9j\xC3\xA0 vu"},
        {"2.4 title, the artist from ID3v1", id3v2(4, {id3Frame("TIT2", 3, "New Title", 4)}),
         id3v1("Old Title", "Old Band"), "Old Band - New Title"},
        {"ID3v1 alone, ISO 8859-1, padded", none, id3v1("Caf\xE9", "Ni\xF1o"), "Ni\xC3\xB1o - Caf\xC3\xA9"},
        {"ID3v1 with an empty title", none, id3v1("", "Band"), "plug-in title"},
        {"a title with a line end and a tab", id3v2(3, {id3Frame("TIT2", 0, "Two\r\nLines\tHere ", 3)}), none,
         "Two  Lines Here"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = c.front;
        // Order matters: an ID3v2 tag stands before the audio, and an ID3v1 tag is found as the
        // last 128 bytes of the file, so nothing may follow it.
        file.insert(file.end(), audio.begin(), audio.end());
        file.insert(file.end(), c.back.begin(), c.back.end());
        MediaBytes bytes;
        ASSERT_TRUE(openMediaMemory(file.data(), file.size(), &bytes));
        MediaTags tags;
        std::string why;
        EXPECT_TRUE(readMediaTagsFrom(&bytes, &tags, &why)) << c.what << ": " << why;
        // Where both tags give a title the ID3v2 one wins, while a missing artist is still filled
        // in from ID3v1. In the line-end case CR and LF each turn into a space, hence the two
        // spaces in "Two  Lines Here".
        EXPECT_EQ(titleFromTags(tags, "plug-in title"), c.title) << c.what;
    }
}

TEST(MediaTags, TitleComposition) {
    struct Case {
        const char* title;
        const char* artist;
        const char* plugin;
        const char* sent;
    } cases[] = {
        {"Tune", "Band", "Band - Tune (file)", "Band - Tune"},
        {"Tune", "", "file", "Tune"},
        {"", "Band", "file", "file"},
        {"", "", "file", "file"},
        {"", "", "", ""},
    };
    // The braces fill MediaTags in the order title, artist. In the first case the plug-in's own
    // text is passed over although it holds both names: it counts only when the title is empty.
    for (const Case& c : cases) EXPECT_EQ(titleFromTags({c.title, c.artist}, c.plugin), c.sent) << c.title << "/" << c.artist;
}

TEST(MediaTags, CleanTextIsOneLineOfUtf8) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\x7Fd"
    // would be a single escape. In the malformed cases each bad byte gives one U+FFFD (EF BF BD),
    // so the three bytes of a surrogate give three.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  Tune  ", "Tune"},
        {"a\tb\nc\x7F" "d", "a b c d"},
        {"\xC2\x85" "next line", "next line"},                     // C1 control U+0085
        {"half \xC3", "half \xEF\xBF\xBD"},                          // cut sequence
        {"\xC0\xAF" "x", "\xEF\xBF\xBD\xEF\xBF\xBD" "x"},        // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
        {"\xF0\x9F\x8E\xB5 ok", "\xF0\x9F\x8E\xB5 ok"},
        {"\n\t ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanTagText(c.in), c.out) << c.in;

    std::string longTitle;
    for (int i = 0; i < 400; ++i) longTitle += "\xC3\xA9";  // 800 bytes of two-byte characters
    std::string cut = cleanTagText(longTitle);
    // Filling the limit exactly with two-byte characters means that the limit is even and no more
    // than 800.
    EXPECT_EQ(cut.size(), kMaxTagTitleBytes);
    EXPECT_EQ(cut, longTitle.substr(0, kMaxTagTitleBytes));
    // The one-byte "x" shifts every following character to an odd offset, so the even limit falls
    // inside one. That character is dropped whole, which leaves the text one byte short.
    EXPECT_EQ(cleanTagText("x" + longTitle).size(), kMaxTagTitleBytes - 1);  // never half a character
}

TEST(MediaTags, Latin1ToUtf8) {
    // Bytes from 0x80 up become two: 0xE9 splits into 0xC0 | 3 and 0x80 | 0x29, giving C3 A9. 0x80
    // maps to U+0080 and not to the euro sign that Windows-1252 has there.
    EXPECT_EQ(latin1ToUtf8("A\xE9\xFF\x80", 4), "A\xC3\xA9\xC3\xBF\xC2\x80");
    EXPECT_EQ(latin1ToUtf8("", 0), "");
}

}  // namespace
