/*
 * Reads and writes one INI value through the host's file path, and falls back to the process's
 * current directory when no folder is remembered.
 */
#include "editor/host_ini.h"

#include <windows.h>

#include "engine/host_link.h"

static const char* iniFile() { return hostApi.iniFile ? hostApi.iniFile() : nullptr; }

void readLastFolder(char* folder, size_t size) {
    // Leaves a valid empty string when there is no INI file.
    folder[0] = 0;
    if (const char* ini = iniFile()) GetPrivateProfileStringA("sembrolinator", "lastdir", "", folder, (DWORD)size, ini);
}

void storeLastFolder(const char* folder) {
    if (const char* ini = iniFile()) WritePrivateProfileStringA("sembrolinator", "lastdir", folder, ini);
}

void dialogStartFolder(char* folder, size_t size) {
    char remembered[kLastFolderBytes];
    readLastFolder(remembered, sizeof remembered);
    if (remembered[0]) {
        lstrcpynA(folder, remembered, (int)size);
        return;
    }
    char current[2048];
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    // A result of 0 is a failure and one not below the buffer size means it did not fit; both give
    // an empty folder.
    lstrcpynA(folder, n > 0 && n < sizeof current ? current : "", (int)size);
}
