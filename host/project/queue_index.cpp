/*
 * Turns a state chunk into a sorted array of path hashes and finds a path's queues in it by binary
 * search. build walks the chunk twice, first to count and then to collect, before it sorts and
 * merges. queuesOf relies on that order and on hashing its argument the same way.
 */
#include "host/project/queue_index.h"

#include <algorithm>

#include "host/project/project.h"

namespace {

constexpr uint64_t kQueueBits = 3;

// FNV-1a, 64 bits, with the low two bits left for the queue bits.
uint64_t pathHash(const uint8_t* bytes, size_t length) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h & ~kQueueBits;
}

struct Collector {
    std::vector<uint64_t>* entries;
};

void addItem(int32_t queue, const uint8_t* path, size_t length, void* context) {
    // Gives 1 for the normal queue and 2 for the ID queue, in the bits pathHash left clear.
    static_cast<Collector*>(context)->entries->push_back(pathHash(path, length) | uint64_t(1u << queue));
}

}  // namespace

void QueueIndex::build(const uint8_t* chunk, size_t size) {
    entries_.clear();
    ChunkOutline outline;
    walkStateChunk(chunk, size, &outline, nullptr, nullptr, nullptr);  // the count first: one allocation
    entries_.reserve(size_t(outline.items[0] + outline.items[1]));
    Collector collector{&entries_};
    walkStateChunk(chunk, size, &outline, addItem, &collector, nullptr);
    std::sort(entries_.begin(), entries_.end());
    // One entry per hash, with the queue bits of all its paths.
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Sorting puts equal hashes side by side, so h|1 and h|2 merge into h|3.
        if (kept > 0 && (entries_[kept - 1] & ~kQueueBits) == (entries_[i] & ~kQueueBits)) entries_[kept - 1] |= entries_[i];
        else entries_[kept++] = entries_[i];
    }
    entries_.resize(kept);
    entries_.shrink_to_fit();
}

int32_t QueueIndex::queuesOf(const std::string& path) const {
    uint64_t h = pathHash(reinterpret_cast<const uint8_t*>(path.data()), path.size());
    // h has clear queue bits, so the search lands on its stored entry, h|1 to h|3.
    auto at = std::lower_bound(entries_.begin(), entries_.end(), h);
    if (at == entries_.end() || (*at & ~kQueueBits) != h) return 0;
    return int32_t(*at & kQueueBits);
}
