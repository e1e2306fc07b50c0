// What the operator's page shows, as the UI thread last saw it: the
// plug-in's queues from its state chunk, the editor's filter with the rows
// it leaves, what plays and what comes, the parameters and the stream. The
// UI thread builds a view and publishes it whole; the server's threads only
// read it, so a page never waits for the plug-in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "abi/param_table.h"

// One item in the chunk's bytes: its path is chunk[offset, offset + length).
struct ViewItem {
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct ViewTrack {
    bool known = false;
    std::string path;  // in the code page, as the plug-in holds it
    int32_t queue = 0;
    double elapsed = 0, length = 0;
    bool prepared = false;  // the next item: the plug-in has already opened it
};

struct ViewStream {
    bool streaming = false;  // false under gui: no stream
    bool away = false;       // the server is away and the stream reconnects
    std::string url;
    int64_t lateBlocks = 0, droppedBlocks = 0, outages = 0;
};

struct ControlView {
    int64_t version = 0;  // moves on whenever the queues or the rows changed
    std::vector<uint8_t> chunk;
    std::vector<ViewItem> items;  // normal queue, then ID queue
    int32_t normalCount = 0;
    float params[kParamCount] = {};
    std::string filter;         // the editor's filter box, in the code page
    bool filtered = false;      // the filter has words: `rows` holds the items shown
    std::vector<int32_t> rows;  // item numbers, ascending
    ViewTrack playing, next;
    int32_t playingItem = -1;      // its number in `items`, -1 when not found at its place
    double sinceIdSeconds = -1;    // -1: no ID item heard yet
    ViewStream stream;
    bool canAdd = false, tokenNeeded = false;
};

// The code page's text as UTF-8 (identity on systems where it is UTF-8).
using ToUtf8 = std::string (*)(const std::string& text);

std::string viewItemPath(const ControlView& view, int32_t item);
int32_t viewQueueOf(const ControlView& view, int32_t item);
// The rows the editor's list shows, and the mapping both ways (-1 when
// there is none).
int32_t viewRowCount(const ControlView& view);
int32_t viewItemOfRow(const ControlView& view, int32_t row);
int32_t viewRowOfItem(const ControlView& view, int32_t item);
// The rows for the filter as the plug-in's own word match takes it.
void filterViewRows(ControlView* view);
// What plays is the entry of its queue at the plug-in's in-use place: the
// first or second of the current queue (chunk's current-queue field).
void findPlayingItem(ControlView* view, int32_t currentQueue);

std::string viewStateJson(const ControlView& view, ToUtf8 toUtf8);
std::string viewRowsJson(const ControlView& view, int32_t from, int32_t count, ToUtf8 toUtf8);
// The file name after the last "\" or "/", as the editor shows it.
std::string itemFileName(const std::string& path);
