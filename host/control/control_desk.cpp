/*
 * Carries commands from the operator's page out on the plug-in's editor, and publishes to the page
 * what the player and the queues are doing. takeControlOptions fills the settings, start brings
 * the server up, and the host then calls service repeatedly, which answers waiting commands and
 * publishes a fresh view when one is due. A command taken from the server stays in held_ until it
 * is answered. last_ is the view that the version and item numbers of a selection are checked
 * against. service does nothing until the server runs and editor_ is set.
 */
#include "host/control/control_desk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/resource_ids.h"
#include "host/cli/command_help.h"
#include "host/cli/commands.h"
#include "host/cli/console_text.h"
#include "host/cli/file_messages.h"
#include "host/cli/utf8_text.h"
#include "host/control/control_json.h"
#include "host/control/control_token.h"
#include "host/control/editor_driver.h"
#include "host/control/media_path.h"
#include "host/plugin/plugin_loader.h"
#include "host/plugin/tracked_source.h"
#include "host/project/project.h"
#include "host/render/player.h"

namespace {

// While a page watches, at most this often and with at most a tenth of
// the UI thread's time (a long rotation's chunk takes tens of ms); while
// none does the queues are not read at all (a page that comes back sees
// them anew at its second look).
constexpr DWORD kViewEveryMs = 250;
constexpr double kViewShareOfTime = 0.1;
// The editor refilters its list 150 ms after the filter box changed.
constexpr DWORD kFilterSettlesMs = 300;

bool utf8ToAnsi(const std::string& utf8, std::string* ansi) { return ansiFromWide(wideFromUtf8(utf8), ansi); }

std::string fullPath(const std::string& path) {
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // When the buffer is too small the system returns the size it needs, so a result that does not
    // fit, like a failure, leaves the path as it was given.
    return n > 0 && n < sizeof full ? std::string(full) : path;
}

double millisecondsSince(LARGE_INTEGER start) {
    LARGE_INTEGER now, rate;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&rate);
    return double(now.QuadPart - start.QuadPart) * 1000.0 / double(rate.QuadPart);
}

LARGE_INTEGER counterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

ControlAnswer done(const char* what) { return {200, std::string("{\"done\":\"") + what + "\"}"}; }
ControlAnswer refused(int status, const std::string& sentence) { return {status, jsonError(sentence)}; }

struct ItemCollector {
    ControlView* view;
    const uint8_t* base;
};

void collectItem(int32_t queue, const uint8_t* path, size_t length, void* context) {
    auto* c = static_cast<ItemCollector*>(context);
    // Kept as offsets and not pointers, so the items stay right when publishView copies them and
    // the chunk into a later view.
    c->view->items.push_back({uint32_t(path - c->base), uint32_t(length)});
    // Items below normalCount are the normal queue and the rest are ID, which relies on the walk
    // giving queue 0 before queue 1.
    if (queue == 0) c->view->normalCount++;
}

int commandOfAction(const std::string& action) {
    if (action == "next") return CMD_PLAY_NEXT;
    if (action == "remove") return CMD_REMOVE;
    if (action == "id") return CMD_SET_TYPE_ID;
    if (action == "normal") return CMD_SET_TYPE_NORMAL;
    // Any action not named above ends up here.
    return CMD_PROLONG;
}

int paramIndexNamed(const std::string& name) {
    for (int i = 0; i < kParamCount; ++i)
        if (name == paramSpecs[i].name) return i;
    return -1;
}

}  // namespace

// Returns -1 when the command may go on, with or without a page, and otherwise the exit code to
// end with.
int takeControlOptions(Arguments& args, const char* command, ControlOptions* o) {
    std::string address, tokenFile, media, whyNot;
    o->wanted = args.take("control", &address);
    bool haveToken = args.take("control-token-file", &tokenFile);
    bool haveMedia = args.take("control-media", &media);
    if (!o->wanted) {
        if (haveToken || haveMedia)
            return usageError(command, "--control-token-file and --control-media go with --control HOST:PORT");
        return -1;
    }
    ControlSettings& s = o->settings;
    if (!parseControlAddress(address, &s.address, &whyNot)) return usageError(command, whyNot);
    if (!s.address.loopback && !haveToken)
        return usageError(command, "--control on an address other than 127.0.0.1 wants --control-token-file FILE: "
                                   "every request from the page must then carry its token");
    if (haveToken && !readSecretFile(tokenFile, "token", tokenFromFileText, &s.token, &whyNot))
        return complain(kExitFailed, whyNot);
    if (haveMedia) {
        // Made a full path so that the folder meant does not depend on the current directory later
        // on.
        s.mediaRoot = fullPath(media);
        if (mediaPathKind(s.mediaRoot) != MediaPathKind::folder)
            return complain(kExitFailed, "--control-media wants a folder: " + shownPath(media) + " is none");
    }
    s.toUtf8 = ansiToUtf8;
    s.fromUtf8 = utf8ToAnsi;
    return -1;
}

bool ControlDesk::start(const ControlOptions& options, AEffect* effect, double sampleRate, std::string* whyNot) {
    settings_ = options.settings;
    effect_ = effect;
    rate_ = sampleRate;
    if (!server_.start(settings_, whyNot)) return false;
    // url() reads the port from settings_, so the one the server reports is put there.
    settings_.address.port = server_.port();
    running_ = true;
    return true;
}

void ControlDesk::stop() {
    if (!running_) return;
    // A held command has been taken from the server but not answered, so its request gets a reply
    // before the server goes down.
    if (holding_) server_.answer(heldTicket_, refused(503, "the host is stopping"));
    holding_ = false;
    server_.stop();
    running_ = false;
}

std::string ControlDesk::url() const {
    std::string host = settings_.address.host == "0.0.0.0" ? "<this machine>" : settings_.address.host;
    return "http://" + host + ":" + std::to_string(settings_.address.port) + "/";
}

void ControlDesk::service(const Player& player, const ViewStream& stream) {
    if (!running_ || !editor_) return;
    stream_ = stream;
    // Comes before the commands: a new item clears forcedQueue_, and a "next" carried out below
    // has to outlast this call.
    followPlayer(player);
    bool acted = false;
    for (;;) {
        // A command held over from an earlier call goes first, and no other is taken until it is
        // answered, so the commands keep their order.
        if (!holding_ && !server_.takeCommand(&held_, &heldTicket_)) break;
        holding_ = true;
        // With the filter typed at tick 1000, a selection at 1200 stays held and is tried again at
        // the next call; from 1300 on it is carried out. Leaving the loop also holds back the
        // commands behind it.
        if (held_.kind == ControlCommand::Kind::selection && filterTyped_ &&
            GetTickCount() - filterTypedAt_ < kFilterSettlesMs)
            break;  // the rows it names are the rows of the filter just typed
        LARGE_INTEGER began = counterNow();
        server_.answer(heldTicket_, carryOut(held_, player));
        longestCommandMs_ = std::max(longestCommandMs_, millisecondsSince(began));
        ++commands_;
        holding_ = false;
        acted = true;
    }
    // A view that took 40 ms makes the next one wait 400 ms, while one of 10 ms would allow 100
    // and is held to 250.
    DWORD every = std::max(kViewEveryMs, DWORD(lastViewMs_ / kViewShareOfTime));
    // After a command the view goes out at once, watched or not, so that the page sees the effect.
    if (acted || !last_ || (server_.watched() && GetTickCount() - lastViewAt_ >= every)) publishView(player);
}

// New items heard since the last look: the ID clock and the forced queue
// follow them.
void ControlDesk::followPlayer(const Player& player) {
    size_t count = player.playedCount();
    // A changed count means another item has started. The forced pick is then used up, and the
    // opens so far become the mark from which fillNext recognises the opening of the following
    // item.
    if (count != itemsSeen_) {
        itemsSeen_ = count;
        forcedQueue_ = -1;
        opensAtItemStart_ = trackedOpens().count;
    }
    // Stops at the items whose queue is known. itemsScanned_ carries over between calls, so each
    // item is looked at once, and the last ID item found is the one kept.
    for (size_t named = player.itemsNamed(); itemsScanned_ < named; ++itemsScanned_)
        if (player.playedItem(itemsScanned_).queue == 1) lastIdIndex_ = int64_t(itemsScanned_);
}

void ControlDesk::fillPlaying(ControlView* view, const Player& player) {
    size_t count = player.playedCount();
    int64_t now = player.framesDone();
    if (count == 0) return;
    PlayedItem item = player.playedItem(count - 1);
    // An item whose end lies more than a tenth of a second behind the frames done, 4410 frames at
    // 44100 Hz, is over and not playing.
    if (item.endFrame < now - int64_t(rate_ * 0.1)) return;  // nothing sounds (Play off, or the end)
    view->playing.known = true;
    view->playing.path = item.path;
    // A queue not known yet is negative and is shown as the normal one.
    view->playing.queue = item.queue >= 0 ? item.queue : 0;
    view->playing.elapsed = double(now - item.startFrame) / rate_;
    view->playing.length = item.lengthSeconds;
    if (lastIdIndex_ < 0) return;
    // The plug-in's clock starts again when an ID item starts and when it ends.
    if (size_t(lastIdIndex_) == count - 1) view->sinceIdSeconds = view->playing.elapsed;
    else view->sinceIdSeconds = double(now - player.playedItem(size_t(lastIdIndex_)).endFrame) / rate_;
}

// What the plug-in will pick: the item it has opened when it has, else
// its pick as the queues stand (a forced queue, an ID once the interval
// has passed by the time the pick is made, else the normal queue), the
// entry after the playing one.
void ControlDesk::fillNext(ControlView* view) {
    TrackedOpens opens = trackedOpens();
    // Both queues lie in one list, split at normalCount: with 5 normal and 2 ID items, queue 0 is
    // entries 0 to 4 and queue 1 is 5 and 6.
    auto queueStart = [&](int32_t q) { return q == 0 ? 0 : view->normalCount; };
    auto queueEnd = [&](int32_t q) { return q == 0 ? view->normalCount : int32_t(view->items.size()); };
    // An open since the playing item began, with at least two sources alive, means that the
    // following item is already open, so its path is known and need not be worked out.
    if (view->playing.known && opens.count > opensAtItemStart_ && liveTrackedSourceCount() >= 2) {
        view->next = {true, opens.lastPath, 0, 0, 0, true};
        // Only the path is known, so the queue is that of the first entry with the same path. A
        // file that stands in both queues is therefore shown as normal.
        for (int32_t i = 0; i < int32_t(view->items.size()); ++i)
            if (viewItemPath(*view, i) == opens.lastPath) {
                view->next.queue = viewQueueOf(*view, i);
                break;
            }
        return;
    }
    // An ID item that is playing is no candidate to follow itself, so a single ID item that is
    // playing leaves none.
    int32_t idItems = queueEnd(1) - queueStart(1) - (view->playingItem >= view->normalCount ? 1 : 0);
    // The pick is taken to fall 3 s before the end: an item of 180 s that has played 60 leaves
    // 117. An item nearer its end than that gives 0.
    double left = view->playing.known ? std::max(0.0, view->playing.length - view->playing.elapsed - 3) : 0;
    double interval = usableParam(kParamIdInterval, view->params[kParamIdInterval]) * 60;
    // With the last ID 500 s ago, 117 s left and an interval of 10 minutes, 617 reaches 600 and an
    // ID is due. A negative time since the last ID also counts as due.
    bool idDue = idItems > 0 && (view->sinceIdSeconds < 0 || view->sinceIdSeconds + left >= interval);
    int32_t q = forcedQueue_ >= 0 ? forcedQueue_ : idDue ? 1 : 0;
    // An empty queue gives way to the other one; with both empty, next stays as it was in the new
    // view.
    if (queueEnd(q) == queueStart(q)) q = 1 - q;
    if (queueEnd(q) == queueStart(q)) return;
    // In the playing item's own queue the pick is the entry after it, in the other queue the
    // first. After the last entry it wraps: entry 4 of 5 normal items gives 5, which becomes 0.
    int32_t index = view->playingItem >= 0 && viewQueueOf(*view, view->playingItem) == q ? view->playingItem + 1
                                                                                           : queueStart(q);
    if (index >= queueEnd(q)) index = queueStart(q);
    view->next = {true, viewItemPath(*view, index), q, 0, 0, false};
}

void ControlDesk::publishView(const Player& player) {
    lastViewAt_ = GetTickCount();
    LARGE_INTEGER began = counterNow();
    void* data = nullptr;
    // The plug-in hands out a pointer to memory of its own, so the bytes are compared and copied
    // here and not freed.
    VstIntPtr size = dispatch(effect_, effGetChunk, 0, 0, &data);
    if (!data || size < 0) size = 0;
    std::string filter = editorText(editor_, IDC_FILTER);
    auto view = std::make_shared<ControlView>();
    // The version moves only when the chunk or the filter text differs, so a choice made on the
    // page stays valid while views with the same list go out. An empty chunk skips memcmp, as data
    // may then be null.
    bool same = last_ && size_t(size) == last_->chunk.size() && filter == last_->filter &&
                (size == 0 || std::memcmp(data, last_->chunk.data(), size_t(size)) == 0);
    if (same) {
        view->version = last_->version;
        view->chunk = last_->chunk;
        view->items = last_->items;
        view->normalCount = last_->normalCount;
        view->filter = last_->filter;
        view->filtered = last_->filtered;
        view->rows = last_->rows;
    } else {
        view->version = last_ ? last_->version + 1 : 1;
        view->chunk.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        ChunkOutline outline;
        // The first walk only counts the items so that the list can be reserved; the second
        // collects them. Both read the view's own copy, which the offsets are measured from.
        walkStateChunk(view->chunk.data(), view->chunk.size(), &outline, nullptr, nullptr, nullptr);
        view->items.reserve(size_t(outline.items[0] + outline.items[1]));
        ItemCollector collector{view.get(), view->chunk.data()};
        walkStateChunk(view->chunk.data(), view->chunk.size(), &outline, collectItem, &collector, nullptr);
        view->filter = filter;
        filterViewRows(view.get());
    }
    // The parameters and all that follows are read anew for each view, even when the list is
    // unchanged, and do not raise the version.
    for (int i = 0; i < kParamCount; ++i) view->params[i] = effect_->getParameter(effect_, i);
    fillPlaying(view.get(), player);
    findPlayingItem(view.get(), chunkCurrentQueue(view->chunk.data(), view->chunk.size()));
    // Comes after the steps above because it reads the parameters, the playing times and
    // playingItem.
    fillNext(view.get());
    view->stream = stream_;
    view->canAdd = !settings_.mediaRoot.empty();
    view->tokenNeeded = !settings_.token.empty();
    last_ = view;
    server_.publish(view);
    // Decides in service how long the next view has to wait.
    lastViewMs_ = millisecondsSince(began);
    longestViewMs_ = std::max(longestViewMs_, lastViewMs_);
    viewMs_ += lastViewMs_;
    ++views_;
}

std::string ControlDesk::summary() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "operator's page: %lld command(s), the longest %.0f ms on the UI thread; the queues read %lld time(s), "
                  "in %.1f ms on average, at most %.0f ms",
                  (long long)commands_, longestCommandMs_, (long long)views_, views_ ? viewMs_ / double(views_) : 0.0,
                  longestViewMs_);
    return text;
}

ControlAnswer ControlDesk::carryOutSelection(const ControlCommand& c, const Player& player) {
    publishView(player);  // the queues as they are now
    // The call above has just set last_, and nothing replaces it before the return, so the
    // reference stays good throughout.
    const ControlView& view = *last_;
    if (c.version != view.version)
        return refused(409, "the list changed since the page showed it: look again and choose anew");
    // Every item is turned into a row and checked before anything is selected, so a refusal leaves
    // the editor's selection alone.
    std::vector<int32_t> rows;
    for (int32_t item : c.items) {
        int32_t row = viewRowOfItem(view, item);
        if (row < 0) return refused(409, "an item chosen is no longer in the list the filter shows");
        rows.push_back(row);
    }
    // The editor's list must show the same rows: a list refiltered before
    // the rotation moved an item shows the rows of then.
    if (editorRowCount(editor_) != viewRowCount(view))
        return refused(409, "the editor's list has not caught up with the queues yet: try again");
    // Equal counts do not prove an equal order, so the file name in each chosen row is compared as
    // well.
    for (size_t i = 0; i < rows.size(); ++i)
        if (editorRowName(editor_, rows[i]) != itemFileName(viewItemPath(view, c.items[i])))
            return refused(409, "the editor's list has not caught up with the queues yet: try again");
    selectEditorRows(editor_, rows);
    runEditorMenuCommand(editor_, commandOfAction(c.action));
    if (c.action == "next") forcedQueue_ = viewQueueOf(view, c.items[0]);
    return done(c.action.c_str());
}

ControlAnswer ControlDesk::carryOut(const ControlCommand& c, const Player& player) {
    switch (c.kind) {
    case ControlCommand::Kind::skip:
        clickEditorButton(editor_, CMD_SKIP);
        return done("skip");
    case ControlCommand::Kind::selection:
        return carryOutSelection(c, player);
    case ControlCommand::Kind::order:
        // Any order other than "name" or "path" shuffles the list.
        runEditorMenuCommand(editor_, c.action == "name" ? CMD_SORT_BY_NAME
                                      : c.action == "path" ? CMD_SORT_BY_PATH
                                                           : CMD_RANDOMIZE);
        return done(c.action.c_str());
    case ControlCommand::Kind::filter:
        typeIntoEditor(editor_, IDC_FILTER, c.text);
        // Starts the wait in service that holds back a selection until the editor's list has
        // settled.
        filterTyped_ = true;
        filterTypedAt_ = GetTickCount();
        return done("filter");
    case ControlCommand::Kind::param: {
        int index = paramIndexNamed(c.action);
        if (index < 0) return refused(400, "no such parameter");
        const ParamSpec& row = paramSpecs[index];
        // A toggle takes its text as a number, on from 0.5 upwards; text that is no number reads
        // as 0 and switches it off. Other parameters are typed into their edit box just as they
        // came.
        if (isToggle(row)) setEditorCheckbox(editor_, checkboxId(row), std::atof(c.text.c_str()) >= 0.5);
        else typeIntoEditor(editor_, editId(row), c.text);
        return done("param");
    }
    case ControlCommand::Kind::add:
        if (!dropOntoEditor(editor_, {c.text})) return refused(500, "the drop could not be made (out of memory)");
        return done("add");
    }
    return refused(400, "no such command");
}
