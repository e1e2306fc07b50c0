#!/bin/bash
# What one hand-over between two threads costs under Wine, for each way of
# waiting the render could use (bench/handover_bench.cpp), built here as a
# 32-bit Windows program and run with the build tree's Wine prefix: the
# median time, and the process's context switches per hand-over as the
# kernel counts them for all its threads (the Wine server's own not counted).
#
# usage: scripts/measure/bench-handover.sh [BUILD-DIR]   (default build/win32)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$top" && mkdir -p "${1:-build/win32}" && cd "${1:-build/win32}" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
mkdir -p "$build/handover"
exe="$build/handover/handover_bench.exe"
i686-w64-mingw32-g++-posix -O2 -std=c++17 -msse2 -mfpmath=sse -static -static-libgcc -static-libstdc++ \
    "$top/bench/handover_bench.cpp" -o "$exe" -lsynchronization
"$top/scripts/wine-server.sh" start >/dev/null 2>&1 || true
handovers=50000  # five runs of 5,000 rounds, two hand-overs a round
for way in 0 1 2 3 4 5; do
    line=$(/usr/bin/time -f '%w %c' -o "$build/handover/rusage" "$top/scripts/wine-run.sh" "$exe" "$way")
    printf '%s, %5.2f context switches\n' "$line" "$(awk -v n=$handovers '{ print ($1 + $2) / n }' "$build/handover/rusage")"
done
