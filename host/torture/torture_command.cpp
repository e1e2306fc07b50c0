// torture [--seed N] [--plugin DLL] [--quick]: every section in turn on the
// plug-in DLL, with its own media; prints the seed, a line per section and
// the totals, and fails when any check failed.
#include <windows.h>

#include <cmath>
#include <cstdio>

#include "host/cli/commands.h"
#include "host/plugin/contract_checks.h"
#include "host/plugin/hosted_plugin.h"
#include "host/media/wav_writer.h"
#include "host/torture/torture.h"

namespace {

const char* const kUsage = "usage: standin-host torture [--seed N] [--plugin DLL] [--quick]";

constexpr int kNormalItems = 10, kIdItems = 3;
constexpr double kPi = 3.14159265358979323846;
const uint32_t kMediaRates[] = {22050, 44100, 48000};

// Writes a stereo sine of amplitude 0.3 between 110 and 910 Hz, the right channel being the left
// one negated. Two seconds at 22050 Hz make 44100 frames, hence 88200 interleaved samples. Rate
// and pitch come from the run's generator, so the seed decides them.
bool writeItem(TortureRun* run, const std::string& path, double seconds, std::string* whyNot) {
    WavLayout layout;
    layout.rate = kMediaRates[randomInt(run, 0, 2)];
    int64_t frames = int64_t(seconds * layout.rate);
    double hz = 110.0 + 800.0 * randomUnit(run);
    std::vector<double> samples(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        double v = 0.3 * std::sin(2 * kPi * hz * double(i) / layout.rate);
        samples[size_t(2 * i)] = v;
        samples[size_t(2 * i + 1)] = -v;
    }
    return writeWavFile(path.c_str(), layout, samples.data(), frames, whyNot);
}

// Items of 0.5 to 3 s (IDs up to 1.5 s) in a folder of the run's own.
bool makeMedia(TortureRun* run, std::string* whyNot) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id keeps runs going on at the same time out of each other's folders.
    // GetTempPathA ends its path with a backslash, so none is added.
    run->folder = std::string(temp) + "standin-torture-" + std::to_string(GetCurrentProcessId());
    // The result is not looked at: a folder that already exists will do, and one that could not be
    // made shows when the first item is written.
    CreateDirectoryA(run->folder.c_str(), nullptr);
    for (int i = 0; i < kNormalItems + kIdItems; ++i) {
        // One counter numbers both kinds: item0.wav to item9.wav, then id10.wav to id12.wav.
        bool id = i >= kNormalItems;
        std::string path = run->folder + (id ? "\\id" : "\\item") + std::to_string(i) + ".wav";
        if (!writeItem(run, path, 0.5 + (id ? 1.0 : 2.5) * randomUnit(run), whyNot)) return false;
        (id ? run->ids : run->normal).push_back(path);
    }
    return true;
}

// Deletes just the files makeMedia listed. RemoveDirectoryA takes only an empty folder, so one
// holding anything else stays.
void removeMedia(const TortureRun& run) {
    for (const auto* list : {&run.normal, &run.ids})
        for (const std::string& path : *list) DeleteFileA(path.c_str());
    RemoveDirectoryA(run.folder.c_str());
}

void runSection(TortureRun* run, const char* name, void (*section)(TortureRun*)) {
    run->section = name;
    // Only the section's counters start again; the totals for the whole run carry on.
    run->sectionChecks = run->sectionFailures = 0;
    DWORD began = GetTickCount();
    section(run);
    // The unsigned tick difference stays right when GetTickCount wraps during a section.
    std::printf("torture: %s: %lld checks, %lld failed (%.1f s)\n", name, (long long)run->sectionChecks,
                (long long)run->sectionFailures, (GetTickCount() - began) / 1000.0);
    // Flushed so that this line is out even if a later section ends the process.
    std::fflush(stdout);
}

// Gives tortureEditor the void signature runSection wants. A missing display is printed as a skip
// and counts as no failure.
void editorSection(TortureRun* run) {
    if (!tortureEditor(run))
        std::printf("torture: editor: skipped: no display to open the editor on (under Wine, an X server and DISPLAY set)\n");
}

}  // namespace

int runTortureCommand(Arguments& args) {
    std::string dll = defaultPluginPath(), seedText;
    args.take("plugin", &dll);
    bool seeded = args.take("seed", &seedText);
    TortureRun run;
    run.quick = args.takeFlag("quick");
    // The known options have been taken out by now, so whatever remains is a mistake in the
    // command line.
    if (!args.rest().empty() || !args.leftoverOption().empty()) return complain(2, kUsage);
    double seed = 0;
    // A double holds every 32-bit whole number exactly, so the cast below loses nothing: 1.5 fails
    // the floor test and 4294967296 the range test.
    if (seeded && (!parseNumber(seedText, &seed) || seed < 0 || seed > 4294967295.0 || seed != std::floor(seed)))
        return complain(2, "--seed wants a whole number from 0 to 4294967295");
    run.seed = seeded ? uint32_t(seed) : uint32_t(GetTickCount() ^ (GetCurrentProcessId() << 16));
    // Seeded before makeMedia, which already draws lengths, rates and pitches from it.
    run.rng.seed(run.seed);
    if (!contractChecksOn()) return complain(2, "torture needs the contract checks; leave out --no-contract-checks");

    // The plug-in seeds its rotation from the tick count when an instance is
    // made: fixed (openInstance gives each one its own from the seed), each
    // instance plays the same order at every run.
    fixPluginTickCount(run.seed);
    std::string whyNot;
    if (!run.library.load(dll.c_str(), &whyNot)) return complain(1, whyNot);
    if (!makeMedia(&run, &whyNot)) return complain(1, "cannot write the media: " + whyNot);
    std::printf("torture: seed %u%s (repeat with --seed %u)\n", (unsigned)run.seed, run.quick ? ", quick" : "",
                (unsigned)run.seed);
    std::fflush(stdout);
    DWORD began = GetTickCount();
    // The sections draw from one generator in turn, so moving, adding or dropping one changes the
    // random numbers of those after it under the same seed.
    runSection(&run, "lifecycle", tortureLifecycle);
    runSection(&run, "dispatcher", tortureDispatcher);
    runSection(&run, "parameters", tortureParameters);
    runSection(&run, "processing", tortureProcessing);
    runSection(&run, "automation", tortureAutomation);
    runSection(&run, "editor", editorSection);
    runSection(&run, "state", tortureState);
    runSection(&run, "rotation", tortureRotation);
    removeMedia(run);
    std::printf("torture: seed %u: %lld passed, %lld failed (%.1f s)\n", (unsigned)run.seed,
                (long long)(run.checks - run.failures), (long long)run.failures, (GetTickCount() - began) / 1000.0);
    return run.failures == 0 ? 0 : 1;
}
