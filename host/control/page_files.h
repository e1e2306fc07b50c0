// The operator's page, built into the program (page/*, embedded at build time).
#pragma once
#include <cstddef>

struct PageFile {
    const char* path;  // as requested: "/", "/operator.css", ...
    const char* type;
    const char* body;
    size_t size;
};

extern const PageFile kPageFiles[];
extern const int kPageFileCount;
