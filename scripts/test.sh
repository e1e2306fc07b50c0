#!/bin/bash
# Builds every configuration and runs all tests: native (ASan + UBSan),
# ThreadSanitizer, libFuzzer targets, and the 32-bit Windows build under Wine;
# then short benchmark runs (scripts/bench.sh --quick).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh

jobs=$(nproc)
run() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs" >/dev/null
  ctest --preset "$1" -j "$jobs"
}

run native
run tsan

echo "== fuzz"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
  -DSEMBRO_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" >/dev/null
ctest --test-dir build/fuzz -R fuzz --output-on-failure -j "$jobs"

echo "== rtsan"
cmake -S . -B build/rtsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
  -DSEMBRO_RTSAN=ON -DSEMBRO_SANITIZE=realtime >/dev/null
cmake --build build/rtsan -j "$jobs" --target rtsan_render >/dev/null
ctest --test-dir build/rtsan -R rtsan --output-on-failure

echo "== lock hold times (report)"
cmake -S . -B build/lockhold -DCMAKE_BUILD_TYPE=Release -DSEMBRO_LOCK_TIMING=ON >/dev/null
cmake --build build/lockhold -j "$jobs" --target lock_hold_report >/dev/null
build/lockhold/tests/lockhold/lock_hold_report

run win32

echo "== torture (ten seeds, quick rounds)"
scripts/torture.sh --quick

echo "== bench (quick: a few cases, 32-bit under Wine and native)"
scripts/bench.sh --quick
