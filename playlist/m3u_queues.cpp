// Playlists read into the plug-in's queues.
#include <cstdlib>

#include "playlist/m3u.h"

// Indexes the queues by category unchecked, relying on the reader to pass only 0 or 1. An item
// that append refuses is still owned here and is freed.
static void appendToQueue(void* inst, int32_t category, const char* path, bool) {
    Item item = newItem(path);
    if (item && !append(&static_cast<PluginInstance*>(inst)->queues[category], item)) std::free(item);
}

void readPlaylistLines(PluginInstance* inst, const PlaylistInput* input, const char* folder) {
    PlaylistInput appending = *input;
    appending.take = appendToQueue;
    appending.takeCtx = inst;
    readPlaylistEntries(&appending, folder);
}

bool readPlaylist(PluginInstance* inst, const char* path) {
    PlaylistInput probes = {nullptr, nullptr, fileExists, nullptr};
    probes.fullPath = fullPathOf;
    // With unnamed left null, entries the code page cannot hold are queued with "?".
    probes.take = appendToQueue;
    probes.takeCtx = inst;
    return readPlaylistFile(path, &probes);
}
