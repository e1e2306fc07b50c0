/*
 * Wraps opened WAV sources so that a PlayTracker learns which file was heard and between which
 * frames. beginBlock puts the tracker and the block's start in a per-thread context, readBlock on
 * that thread opens or extends an entry, and endBlock clears the context. The tracker's list is
 * guarded by its lock, so other threads can take copies during playback.
 */
#include "host/tracked_source.h"

#include <cstdio>

#include "host/media/wav_source.h"

namespace {

// The block the calling audio thread is rendering, set by PlayTracker.
struct BlockContext {
    PlayTracker* tracker = nullptr;
    int64_t blockStart = 0;
    int64_t delivered = 0;  // frames sources have delivered in this block so far
};
// Per thread, so a read on a thread outside beginBlock and endBlock finds no tracker and goes
// unrecorded.
thread_local BlockContext block;

class TrackedSource final : public MediaSource {
public:
    TrackedSource(MediaSource* inner, const char* path) : inner_(inner), path_(path) {}

    // The private destructor leaves this as the way to end a source; it needs an object made with
    // new.
    void destroy() override {
        inner_->destroy();
        delete this;
    }
    int32_t channelCount() override { return inner_->channelCount(); }
    double nativeRate() override { return inner_->nativeRate(); }
    double lengthSeconds() override { return inner_->lengthSeconds(); }

    void readBlock(SourceBlock* request) override {
        inner_->readBlock(request);
        if (!block.tracker || !request) return;
        int64_t n = request->framesDone;
        if (n > request->framesWanted) n = request->framesWanted;  // the plug-in takes no more than it asked for
        if (n <= 0) return;
        // A source new to this tracker opens an entry, later reads extend it. In a block starting
        // at 1000, a first source giving 200 frames is noted from 1000 to 1200, and the next one
        // starts at 1200.
        if (heardBy_ != block.tracker) {
            heardBy_ = block.tracker;
            entry_ = heardBy_->noteStart(path_, block.blockStart + block.delivered);
        }
        block.delivered += n;
        heardBy_->noteEnd(entry_, block.blockStart + block.delivered);
    }

private:
    ~TrackedSource() = default;
    MediaSource* inner_;
    std::string path_;
    PlayTracker* heardBy_ = nullptr;
    size_t entry_ = 0;
};

}  // namespace

// Null when the file cannot be opened, with the reason on stderr.
MediaSource* openTrackedSource(const char* path) {
    std::string whyNot;
    MediaSource* inner = openWavSource(path, &whyNot);
    if (!inner) {
        std::fprintf(stderr, "standin-host: cannot play %s: %s\n", path ? path : "(null)", whyNot.c_str());
        return nullptr;
    }
    return new TrackedSource(inner, path);
}

void PlayTracker::beginBlock(int64_t blockStart) { block = BlockContext{this, blockStart, 0}; }

void PlayTracker::endBlock() { block = BlockContext{}; }

size_t PlayTracker::count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return items_.size();
}

// Returns a copy, as a reference could dangle once the list grows; an index out of range gives a
// default item.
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

size_t PlayTracker::noteStart(const std::string& path, int64_t frame) {
    std::lock_guard<std::mutex> hold(lock_);
    // Start and end are equal until noteEnd moves the end; the queue is -1 until setQueue names
    // one.
    items_.push_back(PlayedItem{path, frame, frame, -1});
    return items_.size() - 1;
}

void PlayTracker::noteEnd(size_t index, int64_t frame) {
    std::lock_guard<std::mutex> hold(lock_);
    if (index < items_.size()) items_[index].endFrame = frame;
}
