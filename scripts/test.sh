#!/bin/bash
# Builds every configuration and runs all tests: native (ASan + UBSan),
# ThreadSanitizer, libFuzzer targets, the real-time sanitizer gate, the
# 32-bit Windows build under Wine and the torture rounds. Every step runs,
# whatever the one before did, and says how long it took; a quiet build or
# wait says every 10 s that it is still going. The last line counts the
# steps ("N passed, M failed") and the exit code is non-zero when any failed.
# The reports (lock holds, lock waits, benchmarks) are scripts/report.sh.
#
# usage: bash scripts/test.sh      SEMBRO_JOBS  parallel jobs (default: all cores)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/progress.sh

jobs="${SEMBRO_JOBS:-$(nproc)}"

# One configuration: configure, build, run its tests.
preset() {
  echo "-> configuring $1" && cmake --preset "$1" >/dev/null &&
    echo "-> building $1" && cmake --build --preset "$1" -j "$jobs" >/dev/null &&
    echo "-> testing $1" && ctest --preset "$1" -j "$jobs"
}

step_setup() { bash scripts/setup.sh; }
step_native() { preset native; }
step_tsan() { preset tsan; }
step_fuzz() { preset fuzz; }
step_rtsan() { preset rtsan; }
step_win32() { preset win32; }
step_torture() { scripts/torture.sh --quick --jobs "$jobs"; }

# name: what it runs
steps=(
  "setup: the packages the build needs"
  "native: unit and media tests, ASan + UBSan"
  "tsan: the same and the thread stress tests, ThreadSanitizer"
  "fuzz: libFuzzer targets, bounded runs"
  "rtsan: the render under the real-time sanitizer"
  "win32: the 32-bit build under Wine"
  "torture: ten seeds side by side, quick rounds"
)

load() { awk '{ print $1 ", " $2 ", " $3 }' /proc/loadavg; }
echo "test.sh, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $jobs jobs; load (1, 5, 15 min) at the start: $(load)"
passed=0 failed=0 failures=() times=()
began=$SECONDS
for entry in "${steps[@]}"; do
  name=${entry%%:*}
  echo "== $entry"
  if [ "$name" != setup ] && [ ${#failures[@]} -gt 0 ] && [ "${failures[0]}" = setup ]; then
    echo "-- $name not run: setup failed"
    failed=$((failed + 1)) failures+=("$name") times+=("$name: not run")
    continue
  fi
  step_began=$SECONDS
  "step_$name" 2>&1 </dev/null | relay "in $name"
  code=${PIPESTATUS[0]}
  took=$(say_seconds $((SECONDS - step_began)))
  if [ "$code" -eq 0 ]; then
    passed=$((passed + 1)) verdict=passed
  else
    failed=$((failed + 1)) failures+=("$name") verdict=FAILED
  fi
  echo "-- $name $verdict in $took"
  times+=("$name: $verdict in $took")
done

echo "== steps ($(say_seconds $((SECONDS - began))) in all)"
printf '  %s\n' "${times[@]}"
echo "load at the end: $(load)"
[ $failed -gt 0 ] && echo "failed: ${failures[*]}"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
