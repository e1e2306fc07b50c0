#!/bin/bash
# What one hand-over between two threads costs under Wine, for each way of
# waiting the render could use (bench/handover_bench.cpp): built here as a
# 32-bit Windows program and run with the build tree's Wine prefix.
#
# usage: scripts/bench-handover.sh [BUILD-DIR]   (default build/win32)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$top" && mkdir -p "${1:-build/win32}" && cd "${1:-build/win32}" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
mkdir -p "$build/handover"
exe="$build/handover/handover_bench.exe"
i686-w64-mingw32-g++-posix -O2 -std=c++17 -msse2 -mfpmath=sse -static -static-libgcc -static-libstdc++ \
    "$top/bench/handover_bench.cpp" -o "$exe" -lsynchronization
"$top/scripts/wine-server.sh" start >/dev/null 2>&1 || true
"$top/scripts/wine-run.sh" "$exe"
