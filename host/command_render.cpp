// render: plays a project for a given length of audio into a WAV file, with
// a play log, an optional timeline picture, and the project saved back so
// that the rotation carries on at the next run.
#include <windows.h>

#include <io.h>

#include <cmath>
#include <cstdio>

#include "host/commands.h"
#include "host/host_services.h"
#include "host/hosted_plugin.h"
#include "host/play_report.h"
#include "host/player.h"
#include "host/wav_out.h"

namespace {

const char* const kUsage =
    "usage: standin-host render PROJECT OUT.wav --seconds S [--block N] [--rate R] [--deterministic] "
    "[--log FILE] [--timeline FILE.svg] [--no-save] [--format f32|s24|s16] [--partial] [--plugin DLL]";

// Prints each item once its queue is known, and a progress bar on stderr
// when that is a terminal.
struct RenderMonitor {
    Player* player;
    double rate;
    int64_t total;
    bool bar = _isatty(_fileno(stderr)) != 0;
    // Grows only, so no item is printed twice.
    size_t printed = 0;
    // -1 while no bar stands on the terminal, which also spares clearBar from wiping a line that
    // is not there.
    int shownPermille = -1;
    DWORD lastDraw = 0;

    void clearBar() {
        if (bar && shownPermille >= 0) std::fprintf(stderr, "\r%60s\r", "");
        shownPermille = -1;
    }

    void printItems(size_t upTo) {
        // Returns before playedItems is called, as that hands over the whole list and update comes
        // here at each progress call.
        if (printed >= upTo) return;
        std::vector<PlayedItem> items = player->playedItems();
        // The bar has no line end, so it must go before an item is printed on the same terminal
        // line.
        clearBar();
        for (; printed < upTo && printed < items.size(); ++printed)
            std::printf("%s\n", playLogLine(items[printed], rate).c_str());
        std::fflush(stdout);
    }

    void update(int64_t done) {
        printItems(player->itemsNamed());
        if (!bar) return;
        // Thousandths of the render: 22050 of 441000 frames gives 50, shown as 5.0% with one of
        // the 30 marks filled. A total of zero counts as finished.
        int permille = int(total > 0 ? done * 1000 / total : 1000);
        DWORD now = GetTickCount();
        // Draws only when the figure has changed, and at most every 100 ms; 1000 is let through at
        // once so that the bar ends full. The unsigned difference stays right when the tick count
        // wraps.
        if (permille == shownPermille || (now - lastDraw < 100 && permille < 1000)) return;
        lastDraw = now;
        shownPermille = permille;
        int filled = permille * 30 / 1000;
        // The first field cuts the row of marks to the filled part and the second pads with
        // blanks, so the bar stays 30 wide.
        std::fprintf(stderr, "\r[%.*s%*s] %5.1f%%  %s / %s", filled, "##############################", 30 - filled, "",
                     permille / 10.0, formatClock(done / rate).c_str(), formatClock(total / rate).c_str());
        std::fflush(stderr);
    }
};

void onProgress(int64_t done, void* context) { static_cast<RenderMonitor*>(context)->update(done); }

bool parseWhole(const std::string& text, double low, double high, double* value) {
    // A decimal form of a whole number passes and 512.5 does not. A NaN fails the range
    // comparisons.
    return parseNumber(text, value) && *value >= low && *value <= high && *value == std::floor(*value);
}

}  // namespace

int runRenderCommand(Arguments& args) {
    std::string dll = defaultPluginPath(), secondsText, blockText = "512", rateText = "44100", logPath, svgPath;
    args.take("plugin", &dll);
    bool haveSeconds = args.take("seconds", &secondsText);
    args.take("block", &blockText);
    args.take("rate", &rateText);
    args.take("log", &logPath);
    args.take("timeline", &svgPath);
    bool deterministic = args.takeFlag("deterministic");
    bool save = !args.takeFlag("no-save");
    std::string formatText = "f32";
    args.take("format", &formatText);
    bool partial = args.takeFlag("partial");
    if (args.rest().size() != 2 || !args.leftoverOption().empty() || !haveSeconds) return complain(2, kUsage);
    double seconds, block, rate;
    // Written as !(seconds > 0) so that a NaN is turned away too.
    if (!parseNumber(secondsText, &seconds) || !(seconds > 0) || seconds > 24 * 3600)
        return complain(2, "--seconds wants a length in seconds, above 0 and at most a day");
    if (!parseWhole(blockText, 1, 65536, &block)) return complain(2, "--block wants a whole number of frames, 1 to 65536");
    if (!parseWhole(rateText, 1000, 768000, &rate)) return complain(2, "--rate wants a whole number of Hz, 1000 to 768000");
    WavSampleFormat format;
    if (!parseWavSampleFormat(formatText, &format)) return complain(2, "--format wants f32, s24 or s16");
    const std::string projectPath = args.rest()[0], outPath = args.rest()[1];

    OpenedProject opened;
    std::string whyNot;
    // The path to save to comes back in opened.savePath; the save at the end uses that and not
    // projectPath, and the warning below names it.
    if (!openProjectToPlay(projectPath.c_str(), partial, &opened, &whyNot)) return complain(1, whyNot);
    if (!opened.whole)
        std::fprintf(stderr, "standin-host: warning: %s; playing what was read, %s%s\n", opened.damage.c_str(),
                     save ? "saving it as " : "not saving it", save ? opened.savePath.c_str() : "");
    HostedPlugin plugin;
    if (!plugin.open(dll, &whyNot) || !plugin.restore(opened.file, &whyNot)) return complain(1, whyNot);
    WavFileSink sink;
    // The output file is created only after the plug-in has opened and taken the project, so a
    // failure there leaves an older OUT.wav as it was.
    if (!sink.open(outPath.c_str(), rate, &whyNot, format)) return complain(1, whyNot);

    PlayerSettings settings;
    settings.sampleRate = rate;
    settings.blockFrames = int32_t(block);
    // Rounded to the nearest frame: 1.5 s at 44100 Hz is 66150 frames.
    settings.totalFrames = std::llround(seconds * rate);
    Player player(plugin.effect(), &sink, settings);
    // Has to read the chunk before the next line empties it.
    player.indexQueues(opened.file.chunk.data(), opened.file.chunk.size());
    // Swapping with an empty vector gives the memory back, where clear() would keep it for the
    // whole render.
    std::vector<uint8_t>().swap(opened.file.chunk);  // the plug-in holds the state now
    RenderMonitor monitor{&player, rate, settings.totalFrames};
    DWORD began = GetTickCount();
    player.start();
    // The deterministic run reports through onProgress from inside one call. With an audio thread,
    // this thread instead gives the plug-in its idle time and updates the monitor until
    // serviceIdle returns false.
    if (deterministic) {
        player.runDeterministic(onProgress, &monitor);
    } else {
        player.startAudioThread();
        while (player.serviceIdle(50)) monitor.update(player.framesDone());
    }
    player.finish();
    monitor.update(player.framesDone());
    // Prints what is left, including items whose queue never became known and which update
    // therefore held back.
    monitor.printItems(player.playedItems().size());
    monitor.clearBar();
    double wall = (GetTickCount() - began) / 1000.0;

    // From here on a failure sets the code but does not return, so that a log that cannot be
    // written does not also cost the timeline or the saved project.
    int code = 0;
    if (!sink.close(&whyNot)) code = complain(1, whyNot);
    std::vector<PlayedItem> items = player.playedItems();
    if (!logPath.empty() && !writeTextFile(logPath.c_str(), playLogText(items, rate), &whyNot)) code = complain(1, whyNot);
    // The picture covers the length really written, which is shorter than the one asked for when
    // the render stopped early.
    if (!svgPath.empty() && !writeTextFile(svgPath.c_str(), timelineSvg(items, rate, sink.frames() / rate), &whyNot))
        code = complain(1, whyNot);
    if (save && !plugin.saveTo(opened.savePath.c_str(), &whyNot)) code = complain(1, whyNot);

    std::printf("rendered %s of audio (%lld frames at %.0f Hz, blocks of %d, %s) in %.1f s: %d item(s), %lld idle calls\n",
                formatClock(sink.frames() / rate).c_str(), (long long)sink.frames(), rate, settings.blockFrames,
                deterministic ? "deterministic" : "audio thread", wall, (int)items.size(), (long long)player.idleCalls());
    const HostNotes& notes = hostNotes();
    if (hostVerbose())
        std::printf("automation notices: %d, last parameter %d = %g\n", (int)notes.automateCalls,
                    (int)notes.lastAutomateIndex, (double)notes.lastAutomateValue);
    // A short render fails even when every file was written, but is not reported on top of an
    // earlier failure.
    if (sink.frames() < settings.totalFrames && code == 0) code = complain(1, "the render stopped early");
    return code;
}
