// The host's media sources as it hands them to plug-ins: the sources of
// media_source.h wrapped so that the host knows, for each source, its file
// and when in the output it was first and last heard. That is how the play
// log tells item switches: the render reads the next item right after the
// old one ends, inside the same block, so an item starts at the block's
// first frame plus the frames that sources already delivered in that block.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "abi/host_functions.h"

// The host's PCM_Source_CreateFromFile. Null when the file cannot be played;
// the reason goes to stderr the first time for each path. A file refused
// once is refused at once, unread, until its size or modification time
// changes.
MediaSource* openTrackedSource(const char* path);

// Files refused so far in this process, each counted once, and all refusals.
int32_t unplayableFileCount();
int64_t refusedOpenCount();

// Tracked sources opened and not yet destroyed.
int32_t liveTrackedSourceCount();
// The sources opened so far and the file of the last: what the plug-in
// prepares next once the playing item has begun.
struct TrackedOpens {
    uint64_t count = 0;
    std::string lastPath;
};
TrackedOpens trackedOpens();
// Destroyed sources kept as tombstones (see contract_checks.h): the last
// kKeptTrackedTombstones of them, so memory stays flat however long a play.
constexpr size_t kKeptTrackedTombstones = 256;
int32_t keptTrackedTombstoneCount();
// Frees them all.
void releaseTrackedTombstones();

// One item as it was heard, in output frames of the player that rendered it.
struct PlayedItem {
    std::string path;
    int64_t startFrame = 0;
    int64_t endFrame = 0;  // one past its last frame heard so far
    int32_t queue = -1;    // 0 normal, 1 ID, -1 not known (filled in by the player)
    double lengthSeconds = 0;  // as its source tells it
};

// The items one player's blocks have heard, in the order they started.
class PlayTracker {
public:
    // Audio thread, around each processReplacing call. Reads of tracked
    // sources between the two are credited to this tracker and placed from
    // blockStart on; reads outside any block are not recorded.
    void beginBlock(int64_t blockStart);
    void endBlock();

    // Any thread.
    size_t count() const;
    PlayedItem item(size_t index) const;
    std::vector<PlayedItem> items() const;
    void setQueue(size_t index, int32_t queue);

    // Called by the sources on the audio thread.
    size_t noteStart(const std::string& path, int64_t frame, double lengthSeconds);
    void noteEnd(size_t index, int64_t frame);

private:
    mutable std::mutex lock_;  // audio thread appends, UI thread reads; never held across a plug-in call
    std::vector<PlayedItem> items_;
};
