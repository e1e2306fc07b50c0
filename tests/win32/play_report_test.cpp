// The play log and the timeline are UTF-8 whatever the ANSI code page, keep
// one line per item, and the timeline is well-formed XML for any file name.
#include <windows.h>

#include <gtest/gtest.h>

#include "host/render/play_report.h"

namespace {

// Sizes the result with a first call, then fills it with a second. The text's length is passed
// rather than -1, so no terminator is counted or written, and an empty text gives n = 0 and an
// empty string.
std::string narrow(const std::wstring& text, UINT codePage) {
    int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Walks from lead byte to lead byte; each must be followed by as many 10xxxxxx bytes as it
// announces.
bool validUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        uint8_t c = uint8_t(text[i]);
        // The high bits of the lead byte give the number of bytes to follow: 0xC3 >> 5 is 6, so
        // one. 9 marks a byte that cannot start a character, such as 0xA9.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        // A character cut off by the end fails here, which also keeps the reads below in bounds: a
        // lone 0xC3 has i + extra = 1 and a size of 1.
        if (extra == 9 || i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// compare stops at the end of the text, so a cut "&am" simply matches nothing.
bool entityAt(const std::string& xml, size_t i) {
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        if (xml.compare(i, std::char_traits<char>::length(entity), entity) == 0) return true;
    return false;
}

// Enough of XML 1.0 to catch what a file name can break: UTF-8, no control
// characters, only the five entities, no markup inside a tag, balanced
// elements.
std::string xmlProblem(const std::string& xml) {
    if (!validUtf8(xml)) return "not UTF-8";
    std::vector<std::string> open;
    for (size_t i = 0; i < xml.size(); ++i) {
        char c = xml[i];
        const std::string where = " at " + std::to_string(i);
        // The cast matters where char is signed: the bytes of an é would otherwise be negative and
        // count as control characters.
        if (uint8_t(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') return "control character" + where;
        if (c == '&' && !entityAt(xml, i)) return "bare &" + where;
        // Complete tags are skipped as a unit below, so a > met here is in text.
        if (c == '>') return "bare >" + where;
        if (c != '<') continue;
        size_t end = i + 1;
        // A > inside double quotes does not end the tag, but a < is refused there too.
        for (bool quoted = false; end < xml.size() && (quoted || xml[end] != '>'); ++end) {
            if (xml[end] == '"') quoted = !quoted;
            if (xml[end] == '<' || (xml[end] == '&' && !entityAt(xml, end))) return "markup inside a tag" + where;
        }
        if (end == xml.size()) return "unclosed tag" + where;
        std::string tag = xml.substr(i + 1, end - i - 1);
        if (tag.empty()) return "empty tag" + where;
        if (tag[0] == '/') {
            // Only the innermost open element may close, which catches crossed elements as well as
            // stray ends.
            if (open.empty() || open.back() != tag.substr(1)) return "</" + tag.substr(1) + "> closes nothing open";
            open.pop_back();
        } else if (tag[0] != '?' && tag.back() != '/') {
            // The name ends at the first blank or line break; without one, npos takes the whole
            // tag. Declarations and self-closing tags are not pushed, since nothing will close
            // them.
            open.push_back(tag.substr(0, tag.find_first_of(" \n")));
        }
        // Leaves i on the closing >, which the loop's ++i then steps over.
        i = end;
    }
    return open.empty() ? "" : "<" + open.back() + "> left open";
}

TEST(Report, TheLogIsUtf8WithThePathAndTheFileName) {
    const std::wstring folder = L"C:\\M\u00fcsik\\", name = L"Caf\u00e9 \u00e0 la gar\u00e7on.wav";
    PlayedItem item;
    item.path = narrow(folder + name, CP_ACP);  // as the plug-in holds it
    // 62 seconds and 441 frames; 441 / 44100 is 10 ms, hence 01:02.010 below.
    item.startFrame = 44100 * 62 + 441;
    item.queue = 1;
    EXPECT_EQ(ansiToUtf8(item.path), narrow(folder + name, CP_UTF8));
    EXPECT_EQ(playLogLine(item, 44100), "01:02.010\t" + narrow(folder + name, CP_UTF8) + "\tID\t" + narrow(name, CP_UTF8));

    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"C:/a/plain.wav", "00:00.000\tC:/a/plain.wav\tnormal\tplain.wav"},
        {"C:\\a\\tab\there.wav", "00:00.000\tC:\\a\\tab\\there.wav\tnormal\ttab\\there.wav"},
        {"C:\\a\\two\nlines\r.wav", "00:00.000\tC:\\a\\two\\nlines\\r.wav\tnormal\ttwo\\nlines\\r.wav"},
        {"C:\\a\\bell\x07.wav", "00:00.000\tC:\\a\\bell\\x07.wav\tnormal\tbell\\x07.wav"},
        {"noslash.wav", "00:00.000\tnoslash.wav\tnormal\tnoslash.wav"},
    };
    // Tabs separate the fields and a line break ends the item, so such characters in a name must
    // come out escaped. Both slashes end the folder part.
    for (const Case& c : cases) {
        PlayedItem plain;
        plain.path = c.path;
        plain.queue = 0;
        EXPECT_EQ(playLogLine(plain, 44100), c.line);
    }
    // The heading with its line break is 24 characters; the 25th is the first digit of the item's
    // 01:02.010.
    EXPECT_EQ(playLogText({item}, 44100).substr(0, 25), "# start\tpath\tqueue\tname\n0");
}

TEST(Report, TheTimelineIsWellFormedForAnyFileName) {
    // Markup characters, control characters, and 22 letters that take two bytes each in UTF-8, so
    // that a cut by bytes could split one.
    const std::wstring names[] = {L"Caf\u00e9 \u00e0 la gar\u00e7on", L"Rock & <Roll> \"live\"", std::wstring(22, L'\u00e9'),
                                  L"ctrl\x01\x1f"};
    std::vector<PlayedItem> items;
    int64_t at = 0;
    for (const std::wstring& name : names) {
        for (int64_t frames : {int64_t(44100 * 30), int64_t(44100 * 6)}) {  // a long bar with its name, a short one cut
            PlayedItem item;
            item.path = narrow(L"C:\\m\\" + name + L".wav", CP_ACP);
            item.startFrame = at;
            // Advances at first and then stores it, so each item starts where the last one ended:
            // 0 to 1323000, then to 1587600.
            item.endFrame = at += frames;
            // Runs through -1, 0, 1 and round again, so the timeline also gets items with a queue
            // of -1.
            item.queue = int32_t(items.size() % 3) - 1;
            items.push_back(item);
        }
    }
    std::string svg = timelineSvg(items, 44100, at / 44100.0);
    EXPECT_EQ(xmlProblem(svg), "") << svg;
    EXPECT_EQ(svg.compare(0, 38, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0);
    // The closing tag right after the name shows that the long bar carries it uncut.
    EXPECT_NE(svg.find(">" + narrow(names[0], CP_UTF8) + "</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("Rock &amp; &lt;Roll&gt; &quot;live&quot;"), std::string::npos) << svg;
    EXPECT_NE(svg.find("\xC3\xA9.."), std::string::npos) << "a long name is cut between characters\n" << svg;

    // Tests the checker itself, since one that accepted everything would make the check above
    // worthless.
    for (const char* bad : {"a<b", "a & b", "<x>", "<x a=\"<\"/>", "\xC3"}) EXPECT_NE(xmlProblem(bad), "") << bad;
}

}  // namespace
