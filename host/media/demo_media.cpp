/*
 * Synthesises a fixed set of songs and writes each to a folder as a WAV file. writeDemoMedia makes
 * the folder and walks the song table; for each row writeSong builds a list of notes, through
 * addJingle for rows marked isId and addMusic for the rest. renderNote then sums every note into
 * one buffer of doubles, fadeAndNormalise sets its level and ending, and writeWavFile stores it.
 * The sum has no limit while notes are being added, so the level can be set only after the last
 * one. The first failure stops the run.
 */
#include "host/media/demo_media.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "host/media/wav_writer.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Note {
    double start, length;  // seconds
    double midi;
    double level;
    double pan;       // -1 left .. 1 right
    double attack;    // seconds
    double decay;     // per second, exponential after the attack
    int harmonics;    // partials at 1, 2, 3 ... times the pitch
    double brightness;  // each partial's level falls as 1 / k^brightness
    // Partial k lies at 1 + (k - 1) * stretch times the pitch: with 1.02 the second is at 2.02 and
    // the third at 3.04.
    double stretch;   // 1 for harmonic partials; bells use more
};

struct Song {
    const char* name;
    bool isId;
    double seconds;
    WavLayout layout;
    int root;               // MIDI note of the key
    double bpm;
    int beatsPerBar;
    // One entry a bar, repeated every four bars; addJingle does not use it.
    int progression[4];     // scale degrees, 0-based
    bool minor;
    // addMusic reads these as chord tones and -1 as a rest. addJingle reads them as scale degrees,
    // and there the first -1 ends the tune.
    int arpPattern[8];      // chord-tone indices, -1 rest
    int harmonics;
    double brightness;
};

// Equal temperament from note 69 at 440 Hz; note 60 gives about 261.6 Hz.
double hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12); }

// Degrees from 7 up continue in the next octave: degree 8 on root 60 in major is 60 + 2 + 12 = 74.
// A negative degree would index outside the table.
int scaleNote(int root, int degree, bool minor) {
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int minorScale[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = minor ? minorScale : major;
    return root + scale[degree % 7] + 12 * (degree / 7);
}

// Adds one note into interleaved frames; partials above 0.45 of the rate
// are left out. Oscillators and the envelope run by recurrence, which keeps
// the nine files quick to make.
void renderNote(const Note& n, const WavLayout& layout, std::vector<double>* mix) {
    double rate = layout.rate;
    int channels = layout.channels;
    int64_t frames = int64_t(mix->size()) / channels;
    int64_t first = int64_t(n.start * rate);
    // A note that runs past the buffer is cut at its end, and the release below then fades towards
    // that cut.
    int64_t last = std::min(frames, int64_t((n.start + n.length) * rate));
    // At least one frame, because the attack divides by it.
    int64_t attackFrames = std::max<int64_t>(1, int64_t(n.attack * rate));
    int64_t releaseFrames = int64_t(0.02 * rate);  // no click at the cut
    double decayPerFrame = std::exp(-n.decay / rate);
    // Equal-power panning: the squares of the two gains add up to 1, so a note keeps its loudness
    // wherever it sits. The centre gives about 0.707 a side.
    double gainL = channels == 1 ? 1 : std::sqrt(0.5 * (1 - n.pan));
    double gainR = std::sqrt(0.5 * (1 + n.pan));
    double f0 = hz(n.midi);
    for (int k = 1; k <= n.harmonics; ++k) {
        double f = f0 * (1 + (k - 1) * n.stretch);
        // Partials rise with k, so once one is too high the rest are too. At a rate of 22050 the
        // limit is 9922.5 Hz, below the half rate where tones would fold back.
        if (f >= 0.45 * rate) break;
        double amp = n.level / std::pow(double(k), n.brightness);
        double cosStep = std::cos(2 * kPi * f / rate), sinStep = std::sin(2 * kPi * f / rate);
        // Each partial starts at phase 0 with a fresh envelope, so the wave begins at zero.
        double s = 0, c = 1, env = 1;
        for (int64_t i = first; i < last; ++i) {
            int64_t age = i - first;
            // env shrinks only once the attack is over, because the multiplication sits in the
            // second branch.
            double shape = age < attackFrames ? double(age) / double(attackFrames) : (env *= decayPerFrame);
            if (last - i < releaseFrames) shape *= double(last - i) / double(releaseFrames);
            double v = amp * shape * s;
            if (channels == 1) {
                (*mix)[i] += v;
            } else {
                (*mix)[2 * i] += v * gainL;
                (*mix)[2 * i + 1] += v * gainR;
            }
            // Turns the pair (s, c) by one frame's angle, which saves a sine call per sample. The
            // new sine waits in s2 because the cosine line still needs the old s.
            double s2 = s * cosStep + c * sinStep;
            c = c * cosStep - s * sinStep;
            s = s2;
        }
    }
}

void addMusic(const Song& s, std::vector<Note>* notes) {
    double beat = 60.0 / s.bpm;
    double bar = beat * s.beatsPerBar;
    // Only whole bars are filled: 26 seconds at 96 bpm in four are 10.4 bars, so 10 are written
    // and the last second holds only the tail of the arpeggio.
    int bars = int(s.seconds / bar);
    for (int b = 0; b < bars; ++b) {
        int degree = s.progression[b % 4];
        // Every other scale degree makes a triad: degree 4 on root 60 in major gives 67, 71 and
        // 74.
        int chord[3] = {scaleNote(s.root, degree, s.minor), scaleNote(s.root, degree + 2, s.minor),
                        scaleNote(s.root, degree + 4, s.minor)};
        double t = b * bar;
        for (int c = 0; c < 3; ++c)  // pad
            notes->push_back({t, bar, double(chord[c]), 0.05, (c - 1) * 0.6, bar * 0.3, 0.4, 3, 1.5, 1});
        // A note every second beat, two beats long. In a bar of three the one on the last beat
        // rings a beat into the next bar.
        for (int q = 0; q < s.beatsPerBar; q += 2)  // bass
            notes->push_back({t + q * beat, beat * 2, double(chord[0] - 24), 0.22, 0, 0.01, 2.5, 4, 2, 1});
        int steps = s.beatsPerBar * 2;
        for (int e = 0; e < steps; ++e) {  // arpeggio in eighths
            // A bar of three has six eighths and so uses only the first six entries of the
            // pattern.
            int tone = s.arpPattern[e % 8];
            if (tone < 0) continue;
            // Tones from 3 up repeat the chord an octave higher: tone 4 is chord[1] plus 24.
            double midi = chord[tone % 3] + 12 * (1 + tone / 3);
            double pan = (e % 2 ? 0.5 : -0.5);
            notes->push_back({t + e * beat / 2, beat * 1.5, midi, 0.12, pan, 0.005, 4, s.harmonics, s.brightness, 1});
        }
    }
}

// Every note rings until the end of the file, so the tune piles up under the closing chord.
void addJingle(const Song& s, std::vector<Note>* notes) {
    double beat = 60.0 / s.bpm;
    int n = 0;
    // n ends as the number of notes played and so as the beat of the closing chord: four notes at
    // 240 bpm put it at 1.0 second.
    for (int e = 0; e < 8 && s.arpPattern[e] >= 0; ++e, ++n) {
        double midi = scaleNote(s.root + 12, s.arpPattern[e], s.minor);
        notes->push_back({e * beat, s.seconds - e * beat, midi, 0.2, (e % 3 - 1) * 0.4, 0.003, 1.8, s.harmonics,
                          s.brightness, 1.02});
    }
    double t = n * beat;  // closing chord
    for (int c = 0; c < 3; ++c)
        notes->push_back({t, s.seconds - t, double(scaleNote(s.root, c * 2, s.minor)), 0.12, (c - 1) * 0.7, 0.05,
                          0.9, 5, 1.2, 1});
}

void fadeAndNormalise(const Song& s, std::vector<double>* mix) {
    double peak = 0;
    for (double v : *mix) peak = std::max(peak, std::fabs(v));
    // A silent mix gets gain 0 instead of a division by zero. The peak is taken before the fade,
    // so a loudest sample inside the fade ends up below 0.5.
    double gain = peak > 0 ? 0.5 / peak : 0;  // peaks at -6 dBFS
    int64_t frames = int64_t(mix->size()) / s.layout.channels;
    int64_t fade = int64_t((s.isId ? 0.3 : 1.5) * s.layout.rate);
    for (int64_t i = 0; i < frames; ++i) {
        // The ratio is above 1 until the last fade frames, where min lets it take over; the final
        // frame keeps 1/fade of its level.
        double g = gain * std::min(1.0, double(frames - i) / double(fade));
        for (int c = 0; c < s.layout.channels; ++c) (*mix)[i * s.layout.channels + c] *= g;
    }
}

// Makes one level only, so the parent must exist. A folder that is already there counts as
// success, which allows repeated runs.
bool makeFolder(const char* folder, std::string* whyNot) {
#ifdef _WIN32
    int rc = _mkdir(folder);
#else
    int rc = mkdir(folder, 0777);
#endif
    if (rc == 0 || errno == EEXIST) return true;
    if (whyNot) *whyNot = std::string("cannot create folder ") + folder;
    return false;
}

std::string joinPath(const char* folder, const char* name) {
    std::string path = folder;
    // Either slash at the end is accepted on both platforms, so no second one is added.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
#ifdef _WIN32
        path += '\\';
#else
        path += '/';
#endif
    }
    return path + name + ".wav";
}

//                name             id     secs  {float bits ch rate ext}  root  bpm bar progression  minor  arp pattern                      harm bright
const Song kSongs[] = {
    {"demo_morning_arp", false, 20, {false, 16, 2, 44100, false}, 60, 120, 4, {0, 4, 5, 3}, false, {0, 1, 2, 3, 2, 1, 0, 1}, 4, 1.6},
    {"demo_harbour_lights", false, 26, {false, 16, 2, 48000, false}, 57, 96, 4, {0, 5, 3, 4}, true, {0, 2, 1, 2, 3, 2, 1, 2}, 6, 1.2},
    {"demo_slow_waltz", false, 34, {false, 16, 1, 44100, false}, 65, 132, 3, {0, 3, 4, 0}, false, {0, -1, 1, 2, 1, 2, 0, 0}, 3, 2.0},
    {"demo_night_drive", false, 42, {false, 16, 2, 32000, false}, 50, 108, 4, {0, 6, 5, 6}, true, {0, 3, 1, 4, 2, 5, 1, 4}, 8, 1.0},
    {"demo_field_song", false, 55, {false, 16, 2, 22050, false}, 62, 84, 4, {0, 3, 0, 4}, false, {0, 1, 2, -1, 2, 1, 0, -1}, 5, 1.8},
    {"demo_long_road", false, 70, {false, 16, 2, 44100, false}, 55, 112, 4, {0, 4, 5, 3}, false, {2, 1, 0, 1, 2, 3, 4, 3}, 5, 1.4},
    {"id_chime", true, 4, {true, 32, 2, 48000, true}, 72, 240, 4, {0, 0, 0, 0}, false, {0, 2, 4, 7, -1, 0, 0, 0}, 4, 1.0},
    {"id_bells", true, 5, {false, 16, 1, 44100, false}, 67, 180, 4, {0, 0, 0, 0}, false, {4, 2, 3, 1, 0, -1, 0, 0}, 5, 0.8},
    {"id_fanfare", true, 3, {false, 24, 2, 44100, false}, 62, 300, 4, {0, 0, 0, 0}, false, {0, 0, 4, 7, 4, 7, -1, 0}, 7, 1.1},
};

bool writeSong(const Song& s, const std::string& path, std::string* whyNot) {
    std::vector<Note> notes;
    if (s.isId) {
        addJingle(s, &notes);
    } else {
        addMusic(s, &notes);
    }
    int64_t frames = int64_t(s.seconds * s.layout.rate);
    // Must start at zero, because renderNote adds to what is there. Twenty seconds of stereo at
    // 44100 take 1,764,000 doubles, about 14 MB.
    std::vector<double> mix(size_t(frames * s.layout.channels), 0.0);
    for (const Note& n : notes) renderNote(n, s.layout, &mix);
    fadeAndNormalise(s, &mix);
    return writeWavFile(path.c_str(), s.layout, mix.data(), frames, whyNot);
}

}  // namespace

// Appends to both lists without clearing them. A path is added only after its file is written, so
// after a failure the lists still name just the finished files.
bool writeDemoMedia(const char* folder, std::vector<std::string>* normal, std::vector<std::string>* ids,
                    std::string* whyNot) {
    if (!folder || !*folder || !normal || !ids) {
        if (whyNot) *whyNot = "no folder or lists given";
        return false;
    }
    if (!makeFolder(folder, whyNot)) return false;
    for (const Song& s : kSongs) {
        std::string path = joinPath(folder, s.name);
        if (!writeSong(s, path, whyNot)) return false;
        (s.isId ? ids : normal)->push_back(path);
    }
    return true;
}
