// `gui PROJECT`: the project's plug-in in a host window with its editor,
// playing while the window is open; the project is saved when it closes.
#pragma once

// argv[0] is "gui". Returns the process exit code: 0 done, 1 failed (no display
// included), 2 bad usage.
int runGuiCommand(int argc, char** argv);

// `sound-check`: 0 when the default sound device opens, 1 when not.
int runSoundCheckCommand();
