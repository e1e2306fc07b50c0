// Native builds have no windows: the editor opcodes answer as unhandled.
#include "shell/dispatcher.h"

VstIntPtr editorOpen(AEffect*, void*) { return 0; }
void editorClose(AEffect*) {}
