/*
 * Turns played items, whose times are in frames, into log lines and into one SVG string.
 * timelineSvg draws from back to front: lanes, bars with names, silence marks, then axis and
 * legend. Frame times are divided by the sample rate, which must be above zero, and formatClock
 * prints them for both log and tooltips, so the two agree. Paths are converted from the ANSI code
 * page to UTF-8 first and escaped afterwards, by logField for the log and by xmlEscaped for the
 * picture.
 */
#include "host/render/play_report.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// For SVG attributes: the format's conversions are all floating (%f).
std::string printed(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    // Output is cut at 255 bytes, so text of unknown length, such as paths and names, is appended
    // by the caller and not passed through here. Arguments the format does not use are ignored.
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

std::string baseName(const std::string& path) {
    std::string name = fileNameOf(path);
    size_t dot = name.find_last_of('.');
    // Only the last extension goes: "a.b.wav" gives "a.b". A name whose only dot comes first, such
    // as ".wav", stays whole, since cutting it would leave nothing.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// UTF-8 text for XML: the five markup characters as entities, control
// characters (not allowed in XML) as U+FFFD.
std::string xmlEscaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        // The tests work byte by byte, which suits UTF-8: every byte of a multi-byte character is
        // 0x80 or above, matches none of them and is copied unchanged.
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (uint8_t(c) < 0x20 && c != '\t') out += "\xEF\xBF\xBD";
        else out += c;
    }
    return out;
}

size_t codePoints(const std::string& utf8) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx, so counting all other bytes counts characters:
    // the two bytes C3 A9 count as one.
    for (char c : utf8) n += (uint8_t(c) & 0xC0) != 0x80;
    return n;
}

// The first `count` code points, never cutting a character in two.
std::string firstCodePoints(const std::string& utf8, size_t count) {
    size_t at = 0;
    for (size_t seen = 0; at < utf8.size(); ++at) {
        // Stops at the first byte of the character after the last one wanted. For the bytes 61 C3
        // A9 62 and a count of 2 it stops at offset 3, keeping both bytes of the second character.
        // Shorter text is returned whole.
        if ((uint8_t(utf8[at]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return utf8.substr(0, at);
}

// A tick step that gives at most about a dozen ticks.
double tickStep(double totalSeconds) {
    // The first step that needs at most 12 intervals wins. For 200 s, 15 gives 13.3 and is passed
    // over, while 30 gives 6.7 and is taken.
    static const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200, 1800, 3600};
    for (double s : steps)
        if (totalSeconds / s <= 12) return s;
    // Past 12 hours the step is a whole number of hours: 50000 s is 13.9 hours, over 12 gives
    // 1.16, rounded up to 2, so 7200 s.
    return 3600 * std::ceil(totalSeconds / 3600 / 12);
}

std::string tickLabel(double seconds, double step) {
    char text[32];
    // The small addend keeps a sum of steps that lands just under a whole second from being
    // floored to the second before.
    int whole = int(std::floor(seconds + 1e-9));
    // Steps below a second need a decimal: 3.5 gives "0:03.5". With longer steps 90 gives "1:30".
    if (step < 1) std::snprintf(text, sizeof text, "%d:%04.1f", whole / 60, seconds - 60 * (whole / 60));
    else std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

const char* const kNormalColour = "#3f7fbf";
const char* const kIdColour = "#e07a2f";
const char* const kUnknownColour = "#999999";
const char* const kMediaSilenceColour = "#202020";
const char* const kDeadAirColour = "#d62728";

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

std::string formatClock(double seconds) {
    // Rounding to whole milliseconds before splitting lets the carry reach the minutes: 59.9996 s
    // becomes 60000 ms and prints "01:00.000", not "00:60.000". Negative times and NaN print as
    // zero.
    long long ms = seconds > 0 ? std::llround(seconds * 1000) : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", ms / 60000, (ms / 1000) % 60, ms % 1000);
    return text;
}

const char* queueName(int32_t queue) { return queue == 0 ? "normal" : queue == 1 ? "ID" : "?"; }

std::string logField(const std::string& ansi) {
    std::string out;
    // Escaping follows the conversion to UTF-8. The bytes of multi-byte characters are all above
    // 0x7F, so none is taken for a control character.
    for (char c : ansiToUtf8(ansi)) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (uint8_t(c) < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(uint8_t(c)));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds no line end; the caller does. Frame 592560 at 48000 Hz is 12.345 s and prints as
// "00:12.345".
std::string playLogLine(const PlayedItem& item, double sampleRate) {
    return formatClock(item.startFrame / sampleRate) + "\t" + logField(item.path) + "\t" + queueName(item.queue) + "\t" +
           logField(fileNameOf(item.path));
}

std::string playLogText(const std::vector<PlayedItem>& items, double sampleRate) {
    std::string text = kPlayLogHeader;
    for (const PlayedItem& item : items) text += playLogLine(item, sampleRate) + "\n";
    return text;
}

std::string timelineSvg(const std::vector<PlayedItem>& items, double sampleRate, double totalSeconds,
                        const std::vector<SilenceStretch>& silence) {
    // The lanes cover y 44 to 78 and 86 to 120. The dead air strip at 123 to 128 fits between the
    // lower lane and the axis at 130, so these numbers have to change together.
    const double width = 1200, left = 70, right = 20, laneHeight = 34, laneTop[2] = {44, 86}, axisY = 130;
    const double plot = width - left - right;
    // Written as a negation so that NaN is caught as well as zero and negative totals; xOf divides
    // by this value.
    if (!(totalSeconds > 0)) totalSeconds = 1;
    // The plot is 1110 px wide, so 30 s of 60 lands at 70 + 555 = 625. Times past the end are held
    // at the right edge.
    auto xOf = [&](double seconds) { return left + plot * std::min(seconds, totalSeconds) / totalSeconds; };

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += printed("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"190\" "
                              "viewBox=\"0 0 %.0f 190\" font-family=\"sans-serif\" font-size=\"11\">\n",
                              width, width);
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    int ids = 0;
    for (const PlayedItem& item : items) ids += item.queue == 1;
    svg += printed("<text x=\"%.0f\" y=\"22\" font-size=\"14\">", left) + "Sembrolinator play timeline: " +
           std::to_string(items.size()) + " items (" + std::to_string(ids) + " ID) in " +
           formatClock(totalSeconds) + "</text>\n";
    const char* laneNames[2] = {"normal", "ID"};
    for (int lane = 0; lane < 2; ++lane) {
        svg += printed("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#f2f2f2\"/>\n", left,
                       laneTop[lane], plot, laneHeight);
        svg += printed("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">", left - 8, laneTop[lane] + laneHeight / 2 + 4) +
               laneNames[lane] + "</text>\n";
    }
    for (const PlayedItem& item : items) {
        double x0 = xOf(item.startFrame / sampleRate), x1 = xOf(item.endFrame / sampleRate);
        // An item of unknown queue shares the normal lane and is told apart by its grey colour.
        double y = laneTop[item.queue == 1 ? 1 : 0];
        const char* colour = item.queue == 0 ? kNormalColour : item.queue == 1 ? kIdColour : kUnknownColour;
        // A very short item still gets half a pixel, so it does not vanish from the picture.
        svg += printed("<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=", x0, y, std::max(x1 - x0, 0.5),
                       laneHeight) +
               "\"" + colour + "\" stroke=\"white\" stroke-width=\"0.5\"><title>" +
               xmlEscaped(formatClock(item.startFrame / sampleRate) + " " + ansiToUtf8(item.path) + " (" +
                          queueName(item.queue) + ")") +
               "</title></rect>\n";
        std::string name = ansiToUtf8(baseName(item.path));
        // Three pixels are kept free on each side. A 40 px bar gives 34 / 6.2, so 5 characters
        // fit. The max stops a narrow bar from turning a negative number into a huge size_t.
        size_t fits = size_t(std::max(0.0, (x1 - x0 - 6) / 6.2));  // about 6 px per character at 11 px
        if (fits < 3) continue;
        // fits is at least 3 here, so fits - 2 cannot wrap and leaves room for the two dots: with
        // 5, "Morning" becomes "Mor..".
        if (codePoints(name) > fits) name = firstCodePoints(name, fits - 2) + "..";
        svg += printed("<text x=\"%.2f\" y=\"%.1f\" fill=\"white\">", x0 + 3, y + laneHeight / 2 + 4) +
               xmlEscaped(name) + "</text>\n";
    }
    // Drawn after the bars, because SVG paints in document order and the marks must lie on top of
    // them.
    for (const SilenceStretch& s : silence) {
        double from = s.start / sampleRate, to = s.end / sampleRate;
        double x0 = xOf(from), w = std::max(xOf(to) - x0, 1.0);
        // A negative item means dead air. An index past the list is treated the same way, so the
        // lookups below stay in range.
        bool inside = s.item >= 0 && size_t(s.item) < items.size();
        std::string tip = secondsText(to - from) + (inside ? " of silence inside the media of " +
                                                                 ansiToUtf8(items[size_t(s.item)].path)
                                                           : std::string(" of dead air between items")) +
                          ", from " + formatClock(from);
        double y = inside ? laneTop[items[size_t(s.item)].queue == 1 ? 1 : 0] : laneTop[1] + laneHeight + 3;
        svg += printed("<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=", x0, y, w,
                       inside ? laneHeight : 5) +
               "\"" + (inside ? kMediaSilenceColour : kDeadAirColour) + "\" fill-opacity=\"0.75\"><title>" +
               xmlEscaped(tip) + "</title></rect>\n";
    }
    svg += printed("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n", left, axisY,
                   left + plot, axisY);
    double step = tickStep(totalSeconds);
    // Repeated addition of a step such as 0.1 can end slightly past the total. The tolerance keeps
    // that last tick, and xOf holds it at the end of the axis.
    for (double t = 0; t <= totalSeconds + 1e-9; t += step) {
        double x = xOf(t);
        svg += printed("<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"black\"/>\n", x, axisY, x, axisY + 5);
        svg += printed("<text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\">", x, axisY + 18) + tickLabel(t, step) +
               "</text>\n";
    }
    svg += printed("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">time</text>\n", left - 22, axisY + 18);
    svg += printed("<rect x=\"%.1f\" y=\"168\" width=\"14\" height=\"10\" fill=", left) + "\"" + kNormalColour + "\"/>\n";
    svg += printed("<text x=\"%.1f\" y=\"177\">normal item</text>\n", left + 20);
    svg += printed("<rect x=\"%.1f\" y=\"168\" width=\"14\" height=\"10\" fill=", left + 120) + "\"" + kIdColour + "\"/>\n";
    svg += printed("<text x=\"%.1f\" y=\"177\">ID item</text>\n", left + 140);
    // The silence colours are explained only when the caller passed stretches to draw.
    if (!silence.empty()) {
        svg += printed("<rect x=\"%.1f\" y=\"168\" width=\"14\" height=\"10\" fill=", left + 220) + "\"" +
               kMediaSilenceColour + "\"/>\n";
        svg += printed("<text x=\"%.1f\" y=\"177\">silence in the media</text>\n", left + 240);
        svg += printed("<rect x=\"%.1f\" y=\"168\" width=\"14\" height=\"10\" fill=", left + 380) + "\"" +
               kDeadAirColour + "\"/>\n";
        svg += printed("<text x=\"%.1f\" y=\"177\">dead air between items</text>\n", left + 400);
    }
    svg += "</svg>\n";
    return svg;
}
