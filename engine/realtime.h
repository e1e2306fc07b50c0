// Marks procedures that run on the audio thread. With clang's real-time
// sanitizer any allocation, free, I/O or blocking call inside them is
// reported; elsewhere the mark costs nothing.
#pragma once

#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define SEMBRO_NONBLOCKING [[clang::nonblocking]]
#endif
#endif
#ifndef SEMBRO_NONBLOCKING
#define SEMBRO_NONBLOCKING
#endif
