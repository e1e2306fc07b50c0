// render: plays a project for a given length of audio into a WAV file, with
// a play log, an optional timeline picture, and the project saved back so
// that the rotation carries on at the next run.
#include <windows.h>

#include <io.h>

#include <cmath>
#include <cstdio>

#include "host/cli/command_help.h"
#include "host/cli/commands.h"
#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "host/project/item_titles.h"
#include "host/render/media_notes.h"
#include "host/media/media_stream.h"
#include "host/render/output_clash.h"
#include "host/render/play_report.h"
#include "host/render/play_summary.h"
#include "host/render/player.h"
#include "host/render/render_progress.h"
#include "host/render/silence_count.h"
#include "host/cli/stop_request.h"
#include "host/cli/text_out.h"
#include "host/render/wav_out.h"

namespace {

// Prints each item once its queue is known and adds it to the play log, and
// shows the progress on stderr: a bar on a terminal, a line at every tenth
// otherwise, nothing when quiet.
struct RenderMonitor {
    // The members from here to titles are filled by position in runRenderCommand, so their order
    // has to match that list; the ones after them start from their defaults.
    Player* player;
    const SilenceCounter* counter;
    double rate;
    int64_t total;
    bool quiet;
    TextFileOut* log;
    TitleSource titles;
    // Built from rate, which must therefore stay declared above it: members are initialised in
    // order of declaration.
    DeadAirWatch deadAir{rate};
    bool bar = _isatty(_fileno(stderr)) != 0;
    DWORD began = GetTickCount();
    DWORD lastDraw = began;
    // The index of the first item not printed yet. It only grows, so overlapping calls print and
    // log an item once.
    size_t printed = 0;
    int lastTenth = 0;

    // During the render upTo is the number of items named so far; the last call passes the full
    // count, which brings out items still waiting for their queue.
    void printItems(size_t upTo) {
        if (printed >= upTo) return;
        // The list is fetched only after the early return, so a progress call with nothing new
        // does not pay for a copy.
        std::vector<PlayedItem> items = player->playedItems();
        for (; printed < upTo && printed < items.size(); ++printed) {
            const PlayedItem& item = items[printed];
            printText(stdout, formatClock(item.startFrame / rate) + "\t" + shownPath(item.path) + "\t" +
                                  queueName(item.queue) + "\n");
            if (log->isOpen()) log->append(playLogLineFor(item, rate, titles) + "\n");
        }
    }

    // Items and the media and dead-air reports come before the quiet test, so quiet silences the
    // progress display alone.
    void update(int64_t done) {
        printItems(player->itemsNamed());
        reportShortMedia(log);
        reportDeadAir(&deadAir, *counter, *player);
        if (quiet) return;
        // The tick count is unsigned, so the differences below stay right if it wraps to 0 once
        // during the render.
        DWORD now = GetTickCount();
        RenderProgress p{done, total, rate, (now - began) / 1000.0};
        if (bar) {
            // At most ten redraws a second, but the call that reaches total is let through, so the
            // bar is drawn at its end.
            if (now - lastDraw < 100 && done < total) return;
            lastDraw = now;
            drawProgressLine(progressBarText(p));
        } else {
            // A line at a new tenth, at most one a second: a quick render prints none.
            int tenth = total > 0 ? int(done * 10 / total) : 10;
            // With a total of 441000 frames, 132300 done is tenth 3. A tenth held back by the
            // one-second limit is not remembered in lastTenth, so a later call can still print it
            // or the one reached by then.
            if (tenth <= lastTenth || tenth >= 10 || now - lastDraw < 1000) return;
            lastTenth = tenth;
            lastDraw = now;
            printText(stderr, progressLineText(p) + "\n");
        }
    }
};

void onProgress(int64_t done, void* context) { static_cast<RenderMonitor*>(context)->update(done); }

// An empty log or svg means that file was not asked for; wav is filled from the command's second
// word.
struct RenderOutputs {
    std::string wav, log, svg;
};

// Before anything is rendered: every file the render will write.
bool checkOutputs(const RenderOutputs& out, std::string* whyNot) {
    for (const std::string* path : {&out.wav, &out.log, &out.svg})
        if (!path->empty() && !checkOutputPath(*path, whyNot)) return false;
    return true;
}

// No output may be another output, the project read, or one of its media
// files; the project may be an output only as the one saved back.
std::string findOutputClash(const RenderOutputs& out, const std::string& projectPath, const OpenedProject& opened,
                            bool save) {
    std::vector<RoleFile> outputs = {{out.wav, "the WAV file"}};
    if (!out.log.empty()) outputs.push_back({out.log, "the play log"});
    if (!out.svg.empty()) outputs.push_back({out.svg, "the timeline"});
    std::vector<RoleFile> inputs;
    // A project saved back in place is both read and written. It is listed once, as an output,
    // since listing it as an input too would make it clash with itself.
    if (save && opened.savePath == projectPath) {
        outputs.push_back({projectPath, "the project"});
    } else {
        if (save) outputs.push_back({opened.savePath, "the partial project"});
        inputs.push_back({projectPath, "the project"});
    }
    std::string clash = outputClash(outputs, inputs);
    // The media paths come from the chunk, so this has to run before runRenderCommand gives the
    // chunk's memory back. It is skipped when the named files already clash.
    if (clash.empty()) clash = mediaClashInChunk(outputs, opened.file.chunk.data(), opened.file.chunk.size());
    return clash;
}

}  // namespace

// Options, the project, file clashes and output paths are checked before the plug-in is loaded,
// and the plug-in is restored before the WAV file is opened, so a refusal comes as early as it
// can. Once the audio has run, failures no longer return at once: they set the exit code while the
// remaining files are still written.
int runRenderCommand(Arguments& args) {
    std::string dll = defaultPluginPath(), secondsText, blockText = "512", rateText = "44100", seedText;
    RenderOutputs out;
    args.take("plugin", &dll);
    bool haveSeconds = args.take("seconds", &secondsText);
    args.take("block", &blockText);
    args.take("rate", &rateText);
    args.take("log", &out.log);
    args.take("timeline", &out.svg);
    std::string titlesText = "plugin";
    args.take("titles", &titlesText);
    bool seeded = args.take("seed", &seedText);
    bool threaded = args.takeFlag("threaded");
    bool oneThread = args.takeFlag("deterministic");  // the default; still taken from older scripts
    bool save = !args.takeFlag("no-save");
    bool quiet = args.takeFlag("quiet");
    std::string formatText = "f32";
    args.take("format", &formatText);
    bool partial = args.takeFlag("partial");
    // The options have been taken out by now, so the words left should be the project and the WAV
    // file. A negative result means to go on; anything else is the exit code.
    int bad = checkWordsLeft(args, "render", 2, "a project and an output WAV file");
    if (bad >= 0) return bad;
    if (threaded && oneThread) return usageError("render", "--threaded and --deterministic exclude each other");
    if (!haveSeconds) return usageError("render", "render wants --seconds S, the length of audio to render");
    TitleSource titles;
    if (!parseTitleSource(titlesText, &titles)) return usageError("render", "--titles wants plugin or tags");
    double seconds, block, rate, seed = 0;
    // Written as !(seconds > 0) so that a NaN is refused as well; seconds <= 0 would be false for
    // it.
    if (!parseNumber(secondsText, &seconds) || !(seconds > 0) || seconds > 24 * 3600)
        return usageError("render", "--seconds " + secondsText +
                                        ": --seconds wants a length in seconds, above 0 and at most a day (digits, with "
                                        "a decimal point if need be)");
    if (!parseWholeNumber(blockText, 1, 65536, &block))
        return usageError("render", "--block " + blockText + ": --block wants a whole number of frames, 1 to 65536");
    if (!parseWholeNumber(rateText, 1000, 768000, &rate))
        return usageError("render", "--rate " + rateText + ": --rate wants a whole number of Hz, 1000 to 768000");
    // The upper bound is the largest uint32_t, so the cast for fixPluginTickCount loses nothing.
    if (seeded && !parseWholeNumber(seedText, 0, 4294967295.0, &seed))
        return usageError("render", "--seed " + seedText + ": --seed wants a whole number from 0 to 4294967295");
    // Rounds as totalFrames does below, so that is at least 1. At 44100 Hz, 0.00001 s is 0.441
    // frames and is refused, while 0.00002 s is 0.882 and becomes one frame.
    if (std::llround(seconds * rate) < 1)
        return usageError("render", "--seconds " + secondsText + " is less than one frame at " + rateText + " Hz");
    WavSampleFormat format;
    if (!parseWavSampleFormat(formatText, &format)) return usageError("render", "--format wants f32, s24 or s16");
    const std::string projectPath = args.rest()[0];
    out.wav = args.rest()[1];

    OpenedProject opened;
    std::string whyNot;
    if (!openProjectToPlay(projectPath.c_str(), partial, &opened, &whyNot)) return complain(1, whyNot);
    std::string clash = findOutputClash(out, projectPath, opened, save);
    if (!clash.empty()) return complain(kExitUsage, "render: " + clash + "; nothing was written");
    if (!checkOutputs(out, &whyNot)) return complain(1, whyNot);
    // Checked before the render, so that a project that cannot be saved back is reported now and
    // not after the audio has been made.
    if (save && !checkOutputPath(opened.savePath, &whyNot))
        return complain(1, whyNot + " (the rotation is saved back into it; --no-save leaves it alone)");
    if (!opened.whole)
        printText(stderr, "standin-host: warning: " + opened.damage + "; playing what was read, " +
                              (save ? "saving it as " + shownPath(opened.savePath) : std::string("not saving it")) + "\n");
    // Comes before plugin.open, so the value is already set when the plug-in loads.
    if (seeded) fixPluginTickCount(uint32_t(seed));
    HostedPlugin plugin;
    if (!plugin.open(dll, &whyNot) || !plugin.restore(opened.file, &whyNot)) return complain(1, whyNot);
    WavFileSink sink;
    if (!sink.open(out.wav.c_str(), rate, &whyNot, format)) return complain(1, whyNot);
    TextFileOut log;
    if (!out.log.empty() && (!log.open(out.log, &whyNot) || !log.append(playLogHeaderFor(titles)))) {
        log.close(&whyNot);
        return complain(1, whyNot);
    }
    // Stands between the player and the WAV file: the player is given the counter as its output,
    // and the counter is given the sink.
    SilenceCounter counter(&sink, rate);

    PlayerSettings settings;
    settings.sampleRate = rate;
    settings.blockFrames = int32_t(block);
    settings.totalFrames = std::llround(seconds * rate);
    settings.stopNow = stopRequested;
    Player player(plugin.effect(), &counter, settings);
    player.indexQueues(opened.file.chunk.data(), opened.file.chunk.size());
    // indexQueues has to read the chunk first. Swapping with an empty vector frees the memory,
    // which clear() need not do; the save at the end takes the state from the plug-in, not from
    // here.
    std::vector<uint8_t>().swap(opened.file.chunk);  // the plug-in holds the state now
    RenderMonitor monitor{&player, &counter, rate, settings.totalFrames, quiet, &log, titles};
    catchStopKeys();  // Ctrl-C ends the render with its files written
    setOfflineRender(true);  // no device waits for the blocks, so reads may wait for the disk
    player.start();
    if (threaded) {
        // The audio runs on its own thread while this one serves idle calls and updates the
        // monitor, which keeps printing and tag reading off the audio thread.
        player.startAudioThread();
        while (player.serviceIdle(50)) monitor.update(player.framesDone());
    } else {
        player.runDeterministic(onProgress, &monitor);
    }
    player.finish();
    // Once more after finish, for whatever came in since the last progress call. The next line
    // then prints the items whose queue was still not named.
    monitor.update(player.framesDone());
    monitor.printItems(player.playedItems().size());
    clearProgressLine();
    // Closes a silence still running at the end. It has to come before the dead-air report and
    // before counter.runs() is read for the timeline.
    counter.endRun();
    reportDeadAir(&monitor.deadAir, counter, player);  // a run the end cut
    // Counted from the making of the monitor, so loading the plug-in and the project is left out.
    double wall = (GetTickCount() - monitor.began) / 1000.0;

    int code = 0;
    // A failed close does not return: the log, the timeline and the project still get their turn,
    // and the code is kept for the end.
    if (!sink.close(&whyNot)) code = complain(1, whyNot);
    std::vector<PlayedItem> items = player.playedItems();
    if (!log.close(&whyNot)) code = complain(1, whyNot);
    if (!out.svg.empty() && !writeTextFile(out.svg, timelineSvg(items, rate, sink.frames() / rate, silenceStretches(counter.runs(), items)),
                                                 &whyNot))
        code = complain(1, whyNot);
    // Done for a render cut short too, so after Ctrl-C the saved state is the one the plug-in had
    // reached.
    if (save && !plugin.saveTo(opened.savePath.c_str(), &whyNot)) code = complain(1, whyNot);

    printTextf(stdout, "rendered %s of audio (%lld frames at %.0f Hz, blocks of %d, %s) in %.1f s: %d item(s), %lld idle calls\n",
               formatClock(sink.frames() / rate).c_str(), (long long)sink.frames(), rate, settings.blockFrames,
               threaded ? "audio thread" : "deterministic", wall, (int)items.size(), (long long)player.idleCalls());
    printPlaySummary(items, counter, rate);
    // Fewer frames in the file than asked for, whether from a stop key or a failure.
    bool cut = sink.frames() < settings.totalFrames;
    if (cut && stopRequested()) {  // a failed write above keeps its own code
        // The message is printed in either case; only the exit code gives way to an earlier
        // failure.
        int stopped = complain(kExitInterrupted, "stopped by Ctrl-C after " + formatClock(sink.frames() / rate) + " of " +
                                                     formatClock(settings.totalFrames / rate) +
                                                     "; the files hold what was rendered");
        if (code == 0) code = stopped;
    } else if (cut && code == 0) {
        code = complain(1, "the render stopped early");
    }
    std::string silence = wholeSilenceReason(plugin.effect(), sink.frames(), counter, player.queueIndex().itemCount(), items.size());
    // Silence is reported only when nothing else went wrong, so it never hides the code of a
    // failed write or a stopped render.
    if (code == 0 && !silence.empty()) code = complain(kExitSilence, silence);
    return code;
}
