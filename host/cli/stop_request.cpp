#include "host/cli/stop_request.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> requested{false};

// Runs on a thread of its own that the system starts for the key.
BOOL WINAPI onStopKey(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    requested.store(true);
    return TRUE;
}

}  // namespace

void catchStopKeys() { SetConsoleCtrlHandler(onStopKey, TRUE); }

bool stopRequested() { return requested.load(); }
