// The filter pass of the list rebuild: which items the playlist view shows.
#pragma once
#include "engine/instance.h"

// With at least one word in filterText, rowMap holds the global numbers of
// the items whose paths contain every word and rowMapActive is 1; otherwise
// rowMapActive is 0 and rowMap is left as it is. UI thread only.
void rebuildRowMap(PluginInstance* inst, const char* filterText);
