// The titles the plug-in sends while it plays: as in a workstation, its
// editor sends them to the host's stream-source window, so the stream opens
// the editor inside a window that is never shown, with the stream-source
// window beside it, hidden too, and reads each title as it arrives.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "abi/vst_abi.h"

struct TitleWatch {
    HWND host = nullptr;
    HWND streamWindow = nullptr;
    HWND history = nullptr;  // its list of titles, found once: under Wine each look-up asks the server
    AEffect* effect = nullptr;
    int seen = 0;
};

// Under Wine, unless already there: runs the stream again in a window
// station of its own with Wine's null display driver, where the editor's
// windows work unseen with or without an X display, and gives its exit
// code. False when it did not (not Wine, or no window station to be had).
bool runStreamInHiddenWindowStation(int* exitCode);
// False with the reason when there is no window system to make them on.
bool openTitleWatch(TitleWatch* watch, AEffect* effect, std::string* whyNot);
// Runs the windows' messages (the editor's status timer among them) and
// appends the titles that came in since the last call, in the ANSI code
// page as the plug-in writes them.
void pumpTitleWatch(TitleWatch* watch, std::vector<std::string>* titles);
void closeTitleWatch(TitleWatch* watch);
