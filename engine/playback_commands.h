// The editor's commands on what plays: skip the playing item, and the five
// context-menu commands on the selected items.
#pragma once
#include <cstdint>

#include "engine/instance.h"

enum SelectionCommand : int32_t {
    kCmdPlayNext = 1022,
    kCmdRemove = 1085,
    kCmdSetTypeId = 40001,
    kCmdSetTypeNormal = 40002,
    kCmdProlong = 40006,
};

bool isSelectionCommand(int32_t id);

// Applies a selection command to the items in row order, under switchLock,
// after putting back a retired item. The result is that of treating the
// items one by one from the last to the first, but in time proportional to
// the queues' size. An item in no queue is skipped; an item listed twice is
// treated once, at its first place. The editor collects the selection,
// refreshes and re-selects, then runs schedulerStep(true).
void applySelectionCommand(PluginInstance* inst, int32_t command, Item* selected, int32_t count);

// Moves the playing item's position to its end; the render then switches.
void skipCurrent(PluginInstance* inst);
