// The folder of the last files added, kept in the host's INI file.
#pragma once
#include <cstddef>

// The remembered folder is read into this many bytes.
constexpr size_t kLastFolderBytes = 1024;

// Empty when the host offers no INI file or holds no value. At most size - 1 bytes.
void readLastFolder(char* folder, size_t size);
// Nothing is stored when the host offers no INI file.
void storeLastFolder(const char* folder);

// The folder a file dialog starts in: the remembered one (at most 1,023
// characters), else the current one.
void dialogStartFolder(char* folder, size_t size);
