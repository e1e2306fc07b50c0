// Titles for the host's stream-source window of this process.
#pragma once
#include "engine/instance.h"

#define STREAM_WINDOW_TEXT "ZELMOR Shoutcast Source Status+Config"
#define STREAM_TITLE_CONTROL 1026

// Sends the title of a new file name when scupd is on and the host has a
// main window; a name is tried once, delivered or not.
void sendStreamTitle(PluginInstance* inst, const char* name);
