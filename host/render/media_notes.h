// Files whose data ends before the length their header states (a cut copy,
// a lying header): each named once per process, with the seconds missing,
// on the console and in the play log. The sources tell it on whatever
// thread finds it; the command's own loop prints.
#pragma once
// Starts listening to the sources (once; openTrackedSource calls it).
void listenForShortMedia();

// Prints each file found since the last call as a warning, "PATH: 15.000 s
// missing: its data ends at 00:15.000 of the 00:30.000 its header states;
// it plays to its real end", and appends it to the log, when one is open,
// as a line starting with '#'. On the thread that prints.
class TextFileOut;
void reportShortMedia(TextFileOut* log);
