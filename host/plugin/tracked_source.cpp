#include "host/plugin/tracked_source.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <set>

#include "host/cli/console_text.h"
#include "host/plugin/contract_checks.h"
#include "host/cli/file_messages.h"
#include "host/media/media_file.h"
#include "host/media/media_source.h"
#include "host/render/media_notes.h"

namespace {

// The block the calling audio thread is rendering, set by PlayTracker.
struct BlockContext {
    PlayTracker* tracker = nullptr;
    int64_t blockStart = 0;
    int64_t delivered = 0;  // frames sources have delivered in this block so far
};
thread_local BlockContext block;

std::atomic<int32_t> liveTracked{0};

struct Opens {
    std::mutex lock;
    TrackedOpens opens;
};
Opens opens;

void noteOpen(const char* path) {
    std::lock_guard<std::mutex> hold(opens.lock);
    ++opens.opens.count;
    opens.opens.lastPath = path;
}

// The plug-in asks for a file it could not open again at every idle call
// while it waits for one to play: the reason is worth saying once, and the
// file is not opened again (decoding its headers costs time, and some
// libraries memory) until its size or modification time changes.
struct Refusals {
    std::mutex lock;
    std::set<std::string> paths;
    std::map<std::string, MediaFileStamp> refused;  // the version of each file that failed
    int64_t count = 0;
};
Refusals refusals;

bool refusedAsItIs(const std::string& path, const MediaFileStamp& stamp) {
    std::lock_guard<std::mutex> hold(refusals.lock);
    auto found = refusals.refused.find(path);
    if (found == refusals.refused.end() || !(found->second == stamp)) return false;
    ++refusals.count;
    return true;
}

void rememberRefusal(const std::string& path, const MediaFileStamp& stamp) {
    std::lock_guard<std::mutex> hold(refusals.lock);
    refusals.refused[path] = stamp;
}

void forgetRefusal(const std::string& path) {
    std::lock_guard<std::mutex> hold(refusals.lock);
    refusals.refused.erase(path);
}

void reportRefusal(const char* path, const std::string& whyNot) {
    std::string key = path ? path : "";
    {
        std::lock_guard<std::mutex> hold(refusals.lock);
        ++refusals.count;
        if (!refusals.paths.insert(key).second) return;
    }
    printText(stderr, "standin-host: cannot play " + (path ? shownPath(key) : std::string("(null)")) + ": " +
                          shownText(whyNot) + "\n");
}

class TrackedSource;

// The last destroyed sources, oldest first out: a plug-in that uses a source
// after destroying it does so within its next few calls, and a day of short
// items must not keep one record per item.
struct Tombstones {
    std::mutex lock;
    TrackedSource* kept[kKeptTrackedTombstones] = {};
    size_t next = 0;  // the slot the next one takes, freeing what it holds
};
Tombstones tombstones;
void keepTombstone(TrackedSource* source);

class TrackedSource final : public MediaSource {
public:
    TrackedSource(MediaSource* inner, const char* path) : inner_(inner), path_(path), length_(inner->lengthSeconds()) {
        liveTracked.fetch_add(1);
    }

    // With the contract checked, a destroyed source stays as a tombstone so
    // that a later call on it is reported instead of touching freed memory.
    void destroy() override {
        if (!usable("destroy twice") || !checkDestroyPlace()) return;
        inner_->destroy();
        destroyed_ = true;
        liveTracked.fetch_sub(1);
        if (!contractChecksOn()) {
            delete this;
            return;
        }
        keepTombstone(this);
    }
    int32_t channelCount() override { return usable("channelCount after destroy") ? inner_->channelCount() : 0; }
    double nativeRate() override { return usable("nativeRate after destroy") ? inner_->nativeRate() : 0; }
    double lengthSeconds() override { return usable("lengthSeconds after destroy") ? inner_->lengthSeconds() : 0; }

    void readBlock(SourceBlock* request) override {
        bool fine = usable("readBlock after destroy") && checkReadRequest(request);
        if (!fine) {
            if (request) request->framesDone = 0;
            return;
        }
        inner_->readBlock(request);
        int32_t n = request->framesDone;
        if (n > request->framesWanted) n = request->framesWanted;  // the plug-in takes no more than it asked for
        noteFramesServed(n);
        if (!block.tracker || n <= 0) return;
        if (heardBy_ != block.tracker) {
            heardBy_ = block.tracker;
            entry_ = heardBy_->noteStart(path_, block.blockStart + block.delivered, length_);
        }
        block.delivered += n;
        heardBy_->noteEnd(entry_, block.blockStart + block.delivered);
    }

    void release() { delete this; }

private:
    ~TrackedSource() = default;
    bool usable(const char* breach) {
        if (!destroyed_) return true;
        reportContractBreach(breach);
        return false;
    }

    MediaSource* inner_;
    std::string path_;
    double length_;
    PlayTracker* heardBy_ = nullptr;
    size_t entry_ = 0;
    bool destroyed_ = false;
};

void keepTombstone(TrackedSource* source) {
    std::lock_guard<std::mutex> hold(tombstones.lock);
    TrackedSource*& slot = tombstones.kept[tombstones.next];
    if (slot) slot->release();
    slot = source;
    tombstones.next = (tombstones.next + 1) % kKeptTrackedTombstones;
}

}  // namespace

// The host's audio thread waits for the disk only in an offline render; a
// render that runs the plug-in on the user-interface thread always may.
static bool hostReadsMayWait() { return offlineRender() || !onAudioThread(); }

MediaSource* openTrackedSource(const char* path) {
    listenForShortMedia();
    std::string key = path ? path : "";
    MediaFileStamp stamp;
    bool stamped = mediaFileStamp(path, &stamp);
    if (stamped && refusedAsItIs(key, stamp)) return nullptr;
    std::string whyNot;
    MediaBytes file;
    // A file that cannot be opened now (missing, locked, a folder) is
    // tried again at the next call; only what its content refused is kept.
    if (!path || !*path || !openMediaFile(path, &file, &whyNot)) {
        reportRefusal(path, path && *path ? whyNot : "empty path");
        return nullptr;
    }
    MediaSource* inner = openMediaSourceFromFile(&file, path, hostReadsMayWait, &whyNot);
    if (!inner) {
        if (stamped) rememberRefusal(key, stamp);
        reportRefusal(path, whyNot);
        return nullptr;
    }
    if (stamped) forgetRefusal(key);
    noteOpen(path);
    return new TrackedSource(inner, path);
}

int32_t liveTrackedSourceCount() { return liveTracked.load(); }

TrackedOpens trackedOpens() {
    std::lock_guard<std::mutex> hold(opens.lock);
    return opens.opens;
}

int32_t unplayableFileCount() {
    std::lock_guard<std::mutex> hold(refusals.lock);
    return int32_t(refusals.paths.size());
}

int64_t refusedOpenCount() {
    std::lock_guard<std::mutex> hold(refusals.lock);
    return refusals.count;
}

void releaseTrackedTombstones() {
    std::lock_guard<std::mutex> hold(tombstones.lock);
    for (TrackedSource*& slot : tombstones.kept) {
        if (slot) slot->release();
        slot = nullptr;
    }
    tombstones.next = 0;
}

int32_t keptTrackedTombstoneCount() {
    std::lock_guard<std::mutex> hold(tombstones.lock);
    int32_t kept = 0;
    for (TrackedSource* slot : tombstones.kept) kept += slot != nullptr;
    return kept;
}

void PlayTracker::beginBlock(int64_t blockStart) { block = BlockContext{this, blockStart, 0}; }

void PlayTracker::endBlock() { block = BlockContext{}; }

size_t PlayTracker::count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return items_.size();
}

PlayedItem PlayTracker::item(size_t index) const {
    std::lock_guard<std::mutex> hold(lock_);
    return index < items_.size() ? items_[index] : PlayedItem{};
}

std::vector<PlayedItem> PlayTracker::items() const {
    std::lock_guard<std::mutex> hold(lock_);
    return items_;
}

void PlayTracker::setQueue(size_t index, int32_t queue) {
    std::lock_guard<std::mutex> hold(lock_);
    if (index < items_.size()) items_[index].queue = queue;
}

size_t PlayTracker::noteStart(const std::string& path, int64_t frame, double lengthSeconds) {
    std::lock_guard<std::mutex> hold(lock_);
    items_.push_back(PlayedItem{path, frame, frame, -1, lengthSeconds});
    return items_.size() - 1;
}

void PlayTracker::noteEnd(size_t index, int64_t frame) {
    std::lock_guard<std::mutex> hold(lock_);
    if (index < items_.size()) items_[index].endFrame = frame;
}
