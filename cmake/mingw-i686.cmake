# Cross toolchain for the 32-bit Windows plug-in, host and test programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)

# SSE2 with SSE arithmetic instead of the x87 unit: doubles keep no excess
# precision and round as in the native build.
# A 32-bit host may call us with a stack aligned to 4 bytes only, so every
# function that spills 16-byte values realigns its own frame.
set(SEMBRO_I686_FLAGS "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_C_FLAGS_INIT "${SEMBRO_I686_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${SEMBRO_I686_FLAGS}")
