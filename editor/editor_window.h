// The editor dialog: binding of the window to its instance, the message
// routing and the pieces each message is handed to.
#pragma once
#include <windows.h>

#include "engine/instance.h"

extern HINSTANCE moduleHandle;

// Module-wide; raised while the editor writes its own controls and during a
// scroll message, so the notices those writes cause are not taken as input.
extern int refreshGuard;

INT_PTR CALLBACK editorDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR handleEditorMessage(PluginInstance* inst, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Parameter controls (param_controls.cpp).
void refreshParamControls(PluginInstance* inst, HWND window);
void handleParamCommand(PluginInstance* inst, HWND window, WORD controlId, WORD code);
void handleFaderScroll(PluginInstance* inst, HWND window, HWND control);
void sendHostNotice(PluginInstance* inst, int32_t param, double norm);

// Playlist view (playlist_view.cpp).
void insertPlaylistColumns(HWND window);
void rebuildPlaylistView(PluginInstance* inst, HWND window);
void restartFilterTimer(HWND window);
void handleFilterTimer(HWND window);
INT_PTR handlePlaylistNotify(PluginInstance* inst, HWND window, const NMHDR* header);

// Command table (commands.cpp): ids that are not commands do nothing.
void runEditorCommand(PluginInstance* inst, HWND window, WORD commandId);

// Status line and stream titles (status.cpp).
void refreshStatus(PluginInstance* inst, HWND window);
// Time, fader, media text and name as they are now, without taking a request.
void showPlayingStatus(PluginInstance* inst, HWND window);

// Adding media (add_media.cpp, drop_files.cpp) and export (export_playlist.cpp).
void runAddCommand(PluginInstance* inst, HWND window, bool playlists);
void handleDroppedFiles(PluginInstance* inst, HWND window, HDROP drop);
void runExportCommand(PluginInstance* inst, HWND window);
