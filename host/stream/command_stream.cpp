// stream: plays a project live, paced by the clock, and sends it to an
// Icecast server as a source, with each title the plug-in sends as the
// stream's metadata; saves the project back at the end as render does.
#include <windows.h>

#include <cmath>
#include <cstdio>

#include "abi/param_table.h"
#include "host/cli/command_help.h"
#include "host/cli/commands.h"
#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/plugin/host_services.h"
#include "host/plugin/hosted_plugin.h"
#include "host/project/item_titles.h"
#include "host/render/media_notes.h"
#include "host/render/play_report.h"
#include "host/render/player.h"
#include "host/render/silence_count.h"
#include "host/cli/stop_request.h"
#include "host/stream/paced_sink.h"
#include "host/stream/stream_sender.h"
#include "host/stream/title_watch.h"
#include "host/cli/text_out.h"
#include "host/control/control_desk.h"
#include "host/plugin/tracked_source.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kBlockFrames = 512;
// At 44100 Hz and 512 frames a block this gives 344 slots (344.5 cut down), just under 4 s of
// audio.
constexpr double kQueueSeconds = 4.0;  // what the encoder and the network may lag before audio is dropped

struct StreamOptions {
    std::string dll = defaultPluginPath(), project, log;
    SenderSettings sender;
    double seconds = 0;  // 0: until Ctrl-C
    bool save = true, seeded = false;
    uint32_t seed = 0;
    TitleSource titles = TitleSource::plugin;
    ControlOptions control;
};

// They travel as header lines to the server.
bool plainText(const std::string& text) {
    // The limit is in bytes, and it is checked before the text is turned into UTF-8, which may be
    // longer.
    if (text.size() > 1000) return false;
    // Unsigned, because a plain char above 127 may be negative and would then pass for a control
    // character.
    for (unsigned char c : text)
        if (c < ' ' || c == 127) return false;
    return true;
}

// -1 when the options are sound, else the exit code to return.
int takeStreamOptions(Arguments& args, StreamOptions* o) {
    // The values set here are the defaults; numbers stay text until they are checked further down.
    std::string url, passwordFile, format = "mp3", bitrate = "128", seconds, seed, titles = "plugin";
    args.take("plugin", &o->dll);
    bool haveUrl = args.take("server", &url);
    bool havePassword = args.take("password", &o->sender.password);
    bool haveFile = args.take("password-file", &passwordFile);
    args.take("format", &format);
    args.take("bitrate", &bitrate);
    args.take("name", &o->sender.name);
    args.take("description", &o->sender.description);
    bool timed = args.take("seconds", &seconds);
    o->seeded = args.take("seed", &seed);
    args.take("log", &o->log);
    args.take("titles", &titles);
    o->save = !args.takeFlag("no-save");
    o->sender.reconnect = !args.takeFlag("no-reconnect");
    int controlBad = takeControlOptions(args, "stream", &o->control);
    if (controlBad >= 0) return controlBad;
    // Has to follow the last option taken: what is left must then be the project file alone, and
    // args.rest()[0] at the end relies on that.
    int bad = checkWordsLeft(args, "stream", 1, "one project file");
    if (bad >= 0) return bad;
    std::string whyNot;
    if (!haveUrl) return usageError("stream", "stream wants --server http://HOST:PORT/MOUNT");
    if (!parseServerUrl(url, &o->sender.address, &whyNot)) return usageError("stream", whyNot);
    // Equal flags mean that both were given or neither was; exactly one source for the password is
    // accepted.
    if (havePassword == haveFile) return usageError("stream", "stream wants one of --password and --password-file");
    if (haveFile && !readSecretFile(passwordFile, "password", passwordFromText, &o->sender.password, &whyNot))
        return complain(kExitFailed, whyNot);
    // The server and its listeners read these as UTF-8, like the titles.
    for (std::string* text : {&o->sender.name, &o->sender.description}) {
        if (!plainText(*text))
            return usageError("stream", "--name and --description take one line of text, no control characters");
        *text = ansiToUtf8(*text);
    }
    if (!parseTitleSource(titles, &o->titles)) return usageError("stream", "--titles wants plugin or tags");
    if (format == "mp3") o->sender.encoder.format = StreamFormat::Mp3;
    else if (format == "ogg") o->sender.encoder.format = StreamFormat::Ogg;
    else return usageError("stream", "--format wants mp3 or ogg");
    // Shared by the bitrate and the seed, so each result has to be used before the next parse.
    double value;
    if (!parseWholeNumber(bitrate, 32, 320, &value))
        return usageError("stream", "--bitrate wants a whole number of kbit/s, 32 to 320");
    o->sender.encoder.bitrateKbps = int(value);
    o->sender.encoder.sampleRate = int(kRate);
    // Written as !(x > 0) so that a NaN is refused along with zero and negative lengths. The upper
    // limit comes to 604800 s.
    if (timed && (!parseNumber(seconds, &o->seconds) || !(o->seconds > 0) || o->seconds > 7 * 24 * 3600))
        return usageError("stream", "--seconds wants a length in seconds, above 0 and at most a week");
    if (o->seeded && !parseWholeNumber(seed, 0, 4294967295.0, &value))
        return usageError("stream", "--seed wants a whole number from 0 to 4294967295");
    // With a seed given, value was last written by the seed's own parse; without one it still
    // holds the bitrate, hence the test.
    o->seed = o->seeded ? uint32_t(value) : 0;
    o->project = args.rest()[0];
    return -1;
}

// A title as it goes to the server, with the frame where its item started:
// the latest item heard whose file name gives the plug-in's title, else the
// frame at hand (scupd switched on mid-item). With titles from tags, that
// item's tags give the title.
struct SentTitle {
    int64_t frame;
    std::string utf8;
};

SentTitle titleToSend(const Player& player, const std::string& pluginTitle, TitleSource source) {
    std::vector<PlayedItem> items = player.playedItems();
    int index = itemOfTitle(items, pluginTitle);
    // A title noticed at frame 441000 that fits no item is sent with frame 441000. If it fits an
    // item that started at 440000 it is sent with 440000, so the delay in noticing it does not
    // shift the title.
    if (index < 0) return {player.framesDone(), ansiToUtf8(pluginTitle)};
    const PlayedItem& item = items[size_t(index)];
    return {item.startFrame, titleOfFile(item.path, pluginTitle, source)};
}

// What the stream says while it runs, printed on the main thread.
struct StreamMonitor {
    StreamSender* sender;
    BlockQueue* queue;
    TextFileOut* log;
    TitleSource titles;
    // The drop count at the last look; only a rise above it is news.
    int64_t dropsSaid = 0;
    // True from the warning until the queue has drained below half, which keeps one stretch of
    // drops to one warning.
    bool falling = false;
    // How many items are in the log, and so also the index of the next one to write.
    size_t logged = 0;

    // A line per item once its queue is known, as render writes it, so a
    // stream that is killed keeps its log so far.
    void logItems(const Player& player, size_t upTo) {
        // Tested before the list is fetched, so the many passes with nothing new cost next to
        // nothing.
        if (logged >= upTo || !log->isOpen()) return;
        std::vector<PlayedItem> items = player.playedItems();
        for (; logged < upTo && logged < items.size(); ++logged)
            log->append(playLogLineFor(items[logged], kRate, titles) + "\n");
    }

    void printNotes() {
        // Called on each pass of the main loop and once more after sender.stop(), so that notes
        // left by the sender's last work are printed too.
        for (const SenderNote& n : sender->takeNotes()) {
            if (n.kind == SenderNote::Title)
                printUtf8(stdout, formatClock(n.frame / kRate) + "\ttitle\t" + n.text +
                                      (sender->away() ? "\t(the server is away)" : "") + "\n");
            else if (n.kind == SenderNote::Away)
                complain(0, n.text + "; the rotation plays on and the stream tries again");
            else if (n.kind == SenderNote::Back)
                complain(0, "back on air " + n.text);
            else
                complain(0, n.text + "; --no-reconnect ends the stream");
        }
        // Output to a pipe or a file is buffered, and without this the titles would show up long
        // after they were sent.
        std::fflush(stdout);
    }

    // Once per stretch of drops, until the queue has room again.
    void watchDrops() {
        int64_t drops = queue->droppedBehind();
        if (drops > dropsSaid && !falling) {
            complain(0, "the encoder and the network fall behind: audio is being dropped");
            falling = true;
        }
        dropsSaid = drops;
        // Waiting for half rather than for one free slot keeps a queue that hovers around full
        // from warning again and again. With 344 slots a new warning is possible once fewer than
        // 172 blocks are waiting.
        if (falling && queue->queued() < queue->capacity() / 2) falling = false;
    }
};

// Collects the titles that have come in since the last call and gives each its frame before it
// goes to the sender. It runs on the main thread, in the loop and once after the player has
// finished.
void sendNewTitles(TitleWatch* watch, Player* player, StreamSender* sender, TitleSource source) {
    std::vector<std::string> titles;
    pumpTitleWatch(watch, &titles);
    for (const std::string& t : titles) {
        SentTitle sent = titleToSend(*player, t, source);
        sender->addTitle(sent.frame, sent.utf8);
    }
}

// A fresh snapshot for the operator's page, built on each pass of the main loop while the page is
// up.
ViewStream streamForPage(const StreamOptions& o, const StreamSender& sender, const PacedQueueSink& sink,
                         const BlockQueue& queue) {
    ViewStream s;
    s.streaming = true;
    s.away = sender.away();
    s.url = serverUrlText(o.sender.address);
    s.lateBlocks = sink.lateBlocks();
    // Blocks lost while the server is away are not in this figure; the queue counts them apart, in
    // droppedInOutage().
    s.droppedBlocks = queue.droppedBehind();
    s.outages = sender.counts().outages;
    return s;
}

void printSummary(const StreamOptions& o, const Player& player, const PacedQueueSink& sink, const BlockQueue& queue,
                  const SenderCounts& c, double wall) {
    size_t items = player.playedItems().size();
    const EncoderSettings& e = o.sender.encoder;
    std::printf("streamed %s of audio to %s (%s, %d kbit/s) in %.1f s: %d item(s), %lld title(s) sent\n",
                formatClock(sink.frames() / kRate).c_str(), serverUrlText(o.sender.address).c_str(),
                e.format == StreamFormat::Mp3 ? "mp3" : "ogg", e.bitrateKbps, wall, int(items),
                (long long)c.titlesSent);
    // Two losses add up here: frames the sender reports as not sent, and blocks that found the
    // queue full during an outage, each taken as 512 frames. With 100 such blocks and nothing from
    // the sender this is 51200 / 44100, or 1.161 s.
    double notSent = (c.framesNotSent + queue.droppedInOutage() * kBlockFrames) / kRate;
    std::printf("summary: %d item(s) played, %d file(s) could not be opened, %lld late block(s), %lld dropped "
                "block(s), %lld outage(s), %.3f s not sent while the server was away\n",
                int(items), int(unplayableFileCount()), (long long)sink.lateBlocks(), (long long)queue.droppedBehind(),
                (long long)c.outages, notSent);
}

}  // namespace

// Opens all it needs, then loops on the main thread while the audio thread fills the queue and the
// sender empties it, and last winds down and saves. A failure during the opening returns at once,
// before anything has played or been saved. Failures after the loop only change the exit code, so
// the remaining steps still run.
int runStreamCommand(Arguments& args) {
    StreamOptions o;
    int bad = takeStreamOptions(args, &o);
    if (bad >= 0) return bad;
    int childExit = 0;
    // True means that the stream has already run to its end there, and only its exit code is left
    // to pass on. The options are checked before this, so a usage error never gets that far.
    if (runStreamInHiddenWindowStation(&childExit)) return childExit;

    OpenedProject opened;
    std::string whyNot;
    if (!openProjectToPlay(o.project.c_str(), false, &opened, &whyNot)) return complain(kExitFailed, whyNot);
    // Both output paths are tried now, because a bad one found at the end would cost the log or
    // the rotation of a stream that may have run for days.
    if (!o.log.empty() && !checkOutputPath(o.log, &whyNot)) return complain(kExitFailed, whyNot);
    if (o.save && !checkOutputPath(opened.savePath, &whyNot))
        return complain(kExitFailed, whyNot + " (the rotation is saved back into it; --no-save leaves it alone)");
    // Comes before the plug-in is opened, so that whatever it takes from the tick count while
    // loading already depends on the seed.
    if (o.seeded) fixPluginTickCount(o.seed);
    HostedPlugin plugin;
    if (!plugin.open(o.dll, &whyNot) || !plugin.restore(opened.file, &whyNot)) return complain(kExitFailed, whyNot);

    // The page's address and the server first: when either cannot be had
    // nothing plays and nothing is saved.
    ControlDesk desk;
    if (o.control.wanted && !desk.start(o.control, plugin.effect(), kRate, &whyNot)) return complain(kExitFailed, whyNot);
    // Declared ahead of the sender and the sink, which are both given its address, so it is
    // destroyed after them.
    BlockQueue queue(int32_t(kQueueSeconds * kRate / kBlockFrames), kBlockFrames);
    StreamSender sender(&queue, o.sender);
    if (!sender.open(&whyNot)) return complain(kExitFailed, whyNot);
    std::printf("on air: %s (%s, %d kbit/s)\n", serverUrlText(o.sender.address).c_str(),
                o.sender.encoder.format == StreamFormat::Mp3 ? "mp3" : "ogg", o.sender.encoder.bitrateKbps);
    std::fflush(stdout);

    TitleWatch watch;
    // Without the watch a plain stream can go on untitled. With the operator's page it cannot,
    // since the page needs the editor window that the watch hosts.
    if (!openTitleWatch(&watch, plugin.effect(), &whyNot)) {
        if (desk.running()) return complain(kExitFailed, whyNot + "; the operator's page drives that editor");
        complain(0, "warning: " + whyNot + "; streaming without titles");
    }
    else if (plugin.effect()->getParameter(plugin.effect(), kParamStreamTitles) < 0.5f)
        complain(0, "warning: scupd is off in the project, so the plug-in sends no titles");

    // Blocks travel from the player through the silence counter to this sink, which waits for the
    // clock and pushes them into the queue, where the sender picks them up.
    PacedQueueSink sink(&queue, kRate);
    PlayerSettings settings;
    settings.sampleRate = kRate;
    settings.blockFrames = kBlockFrames;
    // -1 sets no end, so the stream runs until it is stopped; 2.5 s would give 110250 frames.
    settings.totalFrames = o.seconds > 0 ? std::llround(o.seconds * kRate) : -1;
    settings.stopNow = stopRequested;
    // Only the long runs are kept: a stream may run for weeks.
    SilenceCounter counter(&sink, kRate, false);
    DeadAirWatch deadAir(kRate);
    Player player(plugin.effect(), &counter, settings);
    player.indexQueues(opened.file.chunk.data(), opened.file.chunk.size());
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    // indexQueues() must have taken what it needs by now, and the save at the end goes through the
    // plug-in, not through this chunk.
    std::vector<uint8_t>().swap(opened.file.chunk);
    TextFileOut log;
    if (!o.log.empty() && (!log.open(o.log, &whyNot) || !log.append(playLogHeaderFor(o.titles)))) {
        log.close(&whyNot);
        return complain(kExitFailed, whyNot);
    }
    StreamMonitor monitor{&sender, &queue, &log, o.titles};
    if (desk.running()) {
        // The editor is the child of the watch's host window, so the watch has to be open here.
        // With the page running, a watch that failed to open has already ended the command.
        desk.setEditor(GetWindow(watch.host, GW_CHILD));
        std::printf("operator's page: %s\n", desk.url().c_str());
        std::fflush(stdout);
    }
    catchStopKeys();  // Ctrl-C ends the stream with the project saved
    DWORD began = GetTickCount();
    player.start();
    // Started ahead of the audio thread, so the queue has its reader when the first block arrives.
    sender.start();
    player.startAudioThread();
    // Idle is due every 10 ms of audio, so waiting for it is the loop's pace.
    while (player.serviceIdle(10)) {
        sendNewTitles(&watch, &player, &sender, o.titles);
        monitor.printNotes();
        monitor.watchDrops();
        monitor.logItems(player, player.itemsNamed());
        reportShortMedia(&log);
        reportDeadAir(&deadAir, counter, player);
        if (desk.running()) desk.service(player, streamForPage(o, sender, sink, queue));
        // There is no break: with the audio thread stopped the loop ends through serviceIdle(),
        // and the same winding down follows as after Ctrl-C.
        if (sender.ended()) player.stopAudioThread();
    }
    desk.stop();
    player.finish();
    // Picks up titles that came after the last pass. It has to happen while the watch is open and
    // before the sender is stopped.
    sendNewTitles(&watch, &player, &sender, o.titles);
    sender.stop();
    monitor.printNotes();
    closeTitleWatch(&watch);
    double wall = (GetTickCount() - began) / 1000.0;

    // A sender that has ended counts as a failed run, while Ctrl-C or a reached --seconds counts
    // as done. The project is saved in either case.
    int code = sender.ended() ? kExitFailed : kExitDone;
    // The loop logged only up to itemsNamed(); this adds the items still left.
    monitor.logItems(player, player.playedItems().size());
    // A silence that lasts to the very end becomes a run only here, so this precedes the last dead
    // air report.
    counter.endRun();
    reportDeadAir(&deadAir, counter, player);
    reportShortMedia(&log);
    // A failed log does not return, so the project is still saved below.
    if (!log.close(&whyNot)) code = complain(kExitFailed, whyNot);
    if (o.save && !plugin.saveTo(opened.savePath.c_str(), &whyNot)) code = complain(kExitFailed, whyNot);
    printSummary(o, player, sink, queue, sender.counts(), wall);
    if (o.control.wanted) std::printf("%s\n", desk.summary().c_str());
    return code;
}
