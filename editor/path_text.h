#pragma once

// The part of a path after its last "\" or "/"; the whole path without one.
inline const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    return name;
}
