#!/bin/bash
# What one hand-over between two threads costs under Wine, for each way of
# waiting the render could use (bench/handover_bench.cpp), built here as a
# 32-bit Windows program and run with the build tree's Wine prefix: the
# median time, and the process's context switches per hand-over as the
# kernel counts them for all its threads (the Wine server's own not counted),
# with the threads free to use any core and then pinned to one core (taskset),
# where a waiter that spins keeps the core from the partner it waits for.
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
last=$(($(nproc) - 1))
for cores in "0-$last" "$last"; do
    [ "$cores" = "$last" ] && echo "on one core:" || echo "on any of $(nproc) cores:"
    for way in 0 1 2 3 4 5; do
        line=$(/usr/bin/time -f '%w %c' -o "$build/handover/rusage" taskset -c "$cores" "$top/scripts/wine-run.sh" "$exe" "$way")
        printf '  %s, %5.2f context switches\n' "$line" \
            "$(awk -v n=$handovers '{ print ($1 + $2) / n }' "$build/handover/rusage")"
    done
done
