// The folder of the last files added, kept in the host's INI file.
#pragma once
#include <cstddef>

// Empty when the host offers no INI file or holds no value. At most size - 1 bytes.
void readLastFolder(char* folder, size_t size);
// Nothing is stored when the host offers no INI file.
void storeLastFolder(const char* folder);

// The folder a file dialog starts in: the remembered one, else the current one.
void dialogStartFolder(char* folder, size_t size);
