// PLS playlists: which lines give entries, in what order, and the text they
// are handed on in, for the M3U reader that resolves them.
#include <gtest/gtest.h>

#include <string>

#include "host/media/pls_text.h"

namespace {

std::string entries(const std::string& pls) {
    // The size is passed along because UTF-16 input holds zero bytes, which would cut a C string
    // short.
    return plsEntriesAsM3u(reinterpret_cast<const uint8_t*>(pls.data()), pls.size());
}

TEST(PlsText, FileEntries) {
    struct Case {
        const char* what;
        std::string pls, m3u;
    } cases[] = {
        {"the usual form, CR LF",
         "[playlist]\r\nFile1=a.mp3\r\nTitle1=A\r\nLength1=10\r\nFile2=sub\\b.ogg\r\nTitle2=B\r\nLength2=-1\r\n"
         "NumberOfEntries=2\r\nVersion=2\r\n",
         "a.mp3\nsub\\b.ogg\n"},
        {"by number, not by line", "[playlist]\nFile10=ten.mp3\nFile2=two.mp3\nFile1=one.mp3\n",
         "one.mp3\ntwo.mp3\nten.mp3\n"},
        {"a repeated number keeps the first", "[playlist]\nFile1=first.mp3\nFile1=second.mp3\n", "first.mp3\n"},
        {"keys in any case, spaces around", "[Playlist]\n  FILE1 =  C:\\Music\\x y.mp3  \nfile2=z.flac\n",
         "C:\\Music\\x y.mp3\nz.flac\n"},
        {"values keep their '=' and URIs", "[playlist]\nFile1=file:///C:/a%20b.mp3\nFile2=a=b.mp3\n",
         "file:///C:/a%20b.mp3\na=b.mp3\n"},
        {"other sections and other keys pass", "[other]\nFile1=no.mp3\n[playlist]\nFileX=no.mp3\nFile=no.mp3\nFile3=yes.mp3\n",
         "yes.mp3\n"},
        {"lines before a section count", "File1=early.mp3\n[playlist]\nFile2=late.mp3\n", "early.mp3\nlate.mp3\n"},
        {"empty values and lines without '='", "[playlist]\nFile1=\ngarbage\n\nFile2=ok.mp3", "ok.mp3\n"},
        {"a '#' is not a comment here", "[playlist]\nFile1=#1 hit.mp3\n", "./#1 hit.mp3\n"},
        {"a huge number saturates", "[playlist]\nFile99999999999999999999999=last.mp3\nFile1=first.mp3\n",
         "first.mp3\nlast.mp3\n"},
        {"no entries", "[playlist]\nNumberOfEntries=0\n", ""},
        {"bytes beyond ASCII stay as they are", "[playlist]\nFile1=Caf\xE9.mp3\nFile2=Caf\xC3\xA9.mp3\n",
         "Caf\xE9.mp3\nCaf\xC3\xA9.mp3\n"},
        {"a UTF-8 mark is kept", "\xEF\xBB\xBF[playlist]\nFile1=\xC3\xA9.mp3\n", "\xEF\xBB\xBF\xC3\xA9.mp3\n"},
        {"old Mac line ends", "[playlist]\rFile1=a.mp3\rFile2=b.mp3\r", "a.mp3\nb.mp3\n"},
    };
    // Entries come out sorted by number, each ended by a line feed, so File10 follows File2. A
    // leading '#' gains "./" because an M3U reader would take the line for a comment. Bytes
    // without a UTF-8 mark pass through undecoded.
    for (const Case& c : cases) EXPECT_EQ(entries(c.pls), c.m3u) << c.what;
}

std::string utf16(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Works on 16-bit units, so a character beyond U+FFFF is already two surrogates here. For
    // example 0x00E9 is written E9 00 in little-endian order and 00 E9 in big-endian.
    for (char16_t u : text) {
        char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST(PlsText, Utf16ComesOutAsMarkedUtf8) {
    // The note U+1F3B5 is stored as the pair D83C DFB5 and must be joined into one 4-byte
    // character. The lone D800 has no second half, so it becomes U+FFFD while the "x" after it is
    // kept.
    std::u16string text = u"[playlist]\r\nFile1=caf\u00e9 \U0001F3B5.mp3\r\nFile2=\xD800x.mp3\r\n";
    for (bool bigEndian : {false, true}) {
        EXPECT_EQ(entries(utf16(text, bigEndian)),
                  "\xEF\xBB\xBF" "caf\xC3\xA9 \xF0\x9F\x8E\xB5.mp3\n\xEF\xBF\xBDx.mp3\n")
            << bigEndian;
    }
    // The mark comes out even when there are no entries, and the leftover half unit is dropped.
    EXPECT_EQ(entries(utf16(u"", false) + "\x01"), "\xEF\xBB\xBF");  // an odd byte alone
}

TEST(PlsText, PlaylistNames) {
    EXPECT_TRUE(isPlsName("C:\\radio\\list.PLS"));
    EXPECT_TRUE(isPlsName("a.pls"));
    // An ending alone is no playlist name: something must stand before the dot.
    EXPECT_FALSE(isPlsName(".pls"));
    EXPECT_FALSE(isPlsName("list.pls.mp3"));
    struct Case {
        const char* path;
        const char* ending;
    } cases[] = {{"a.xspf", ".xspf"}, {"A.ASX", ".asx"}, {"list.wpl", ".wpl"}, {"album.cue", ".cue"},
                 {"x.b4s", ".b4s"},   {"a.m3u", ""},      {"a.pls", ""},       {"tune.mp3", ""},
                 {".xspf", ""}};
    // The ending comes back in lower case for the playlist kinds listed here. M3U, PLS and media
    // files give an empty text, as does a bare ".xspf".
    for (const Case& c : cases) EXPECT_EQ(unreadPlaylistEnding(c.path), c.ending) << c.path;
}

}  // namespace
