// Which play queue holds a path, for naming the queue of each item heard.
// Built once from a state chunk; each path is kept as a 62-bit hash with two
// queue bits, 8 bytes per item, so a look-up costs the same whatever the
// queues' length and the index never holds the paths themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QueueIndex {
public:
    // Replaces the index with the items of a chunk, as far as it reads.
    void build(const uint8_t* chunk, size_t size);
    // Bit 0: in the normal queue, bit 1: in the ID queue; 0 when in neither.
    // Two paths whose hashes meet read as in both, which the caller treats
    // as not known from the path alone.
    int32_t queuesOf(const std::string& path) const;
    size_t itemCount() const { return entries_.size(); }
    size_t bytes() const { return entries_.capacity() * sizeof(uint64_t); }

private:
    std::vector<uint64_t> entries_;  // hash with its low two bits the queue bits, sorted, one per hash
};
