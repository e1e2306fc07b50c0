// Ctrl-C and Ctrl-Break during a long command: the command finishes its
// files with what it has done so far instead of the process ending in the
// middle of a write.
#pragma once

// From here on Ctrl-C and Ctrl-Break only ask the command to stop.
void catchStopKeys();
bool stopRequested();
