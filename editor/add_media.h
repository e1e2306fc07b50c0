// Items from the open-file dialog's result, apart from the dialog itself.
#pragma once
#include "engine/instance.h"

// result: one full path, or a folder followed by names, each NUL-ended, with
// one more NUL after the last. Stores the remembered folder, appends media
// to the normal queue and reads ".m3u" and ".m3u8" files as playlists.
void addChosenFiles(PluginInstance* inst, const char* result);
