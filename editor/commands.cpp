// The editor's command table: buttons and context-menu entries by id.
#include <cstdlib>

#include "editor/editor_window.h"
#include "editor/list_selection.h"
#include "editor/resource_ids.h"
#include "engine/playback_commands.h"
#include "engine/scheduler.h"
#include "playlist/ordering.h"

// Serves the ids that act on selected rows. The array from collectSelectedItems belongs to this
// function and is freed at the end. It is null when nothing is selected or every selected item has
// left the queues, and then neither the refresh nor the scheduler step runs.
static void runSelectionCommand(PluginInstance* inst, HWND window, WORD id) {
    HWND view = GetDlgItem(window, IDC_PLAYLIST);
    int32_t count = 0;
    // The items the rows showed at the last rebuild: a queue change since
    // then has not put other items under the operator's selection.
    Item* items = collectSelectedItems(inst, shownRowsOf(window), view, &count);
    if (!items) return;
    applySelectionCommand(inst, id, items, count);
    SendMessageA(window, MSG_REFRESH_LIST, 0, 0);  // the selection stays on the same items
    schedulerStep(inst, true);
    std::free(items);
}

// Any id other than the two sorts is taken as a shuffle, so a further reorder id routed here needs
// its own case first.
static void runReorder(PluginInstance* inst, WORD id) {
    Reorder how = id == CMD_SORT_BY_NAME ? Reorder::ByFileName : id == CMD_SORT_BY_PATH ? Reorder::ByPath : Reorder::Shuffle;
    reorderQueues(inst, how);
}

// Cancelling or closing the box gives a result other than IDOK and leaves the queues alone.
static void confirmAndClear(PluginInstance* inst, HWND window) {
    if (MessageBoxA(window, "Clear all items?", "Confirmation", MB_OKCANCEL) != IDOK) return;
    clearPlaylist(inst);  // refreshes the list itself
}

static void addMedia(PluginInstance* inst, HWND window, WORD) { runAddCommand(inst, window, false); }
static void addPlaylist(PluginInstance* inst, HWND window, WORD) { runAddCommand(inst, window, true); }
static void clearAll(PluginInstance* inst, HWND window, WORD) { confirmAndClear(inst, window); }
static void exportPlaylist(PluginInstance* inst, HWND window, WORD) { runExportCommand(inst, window); }
static void skip(PluginInstance* inst, HWND, WORD) { skipCurrent(inst); }
static void reorder(PluginInstance* inst, HWND, WORD id) { runReorder(inst, id); }

// The matched id is handed on to run, which lets one function serve several entries, as reorder
// does for three.
struct EditorCommand {
    WORD id;
    void (*run)(PluginInstance* inst, HWND window, WORD id);
};

// An id missing here is ignored by runEditorCommand. Order matters only for a repeated id, where
// the first entry wins.
static const EditorCommand commandTable[] = {
    {CMD_ADD_MEDIA, addMedia},
    {CMD_ADD_PLAYLIST, addPlaylist},
    {CMD_CLEAR, clearAll},
    {CMD_EXPORT, exportPlaylist},
    {CMD_SKIP, skip},
    {CMD_PLAY_NEXT, runSelectionCommand},
    {CMD_REMOVE, runSelectionCommand},
    {CMD_SET_TYPE_ID, runSelectionCommand},
    {CMD_SET_TYPE_NORMAL, runSelectionCommand},
    {CMD_SORT_BY_NAME, reorder},
    {CMD_SORT_BY_PATH, reorder},
    {CMD_RANDOMIZE, reorder},
    {CMD_PROLONG, runSelectionCommand},
};

// The dialog passes every WM_COMMAND here after handleParamCommand has seen it, so ids of plain
// controls arrive too and run off the end of the loop.
void runEditorCommand(PluginInstance* inst, HWND window, WORD commandId) {
    for (const EditorCommand& command : commandTable)
        if (command.id == commandId) return command.run(inst, window, commandId);
}
