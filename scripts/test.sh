#!/bin/bash
# Builds every configuration and runs all tests: native (ASan + UBSan),
# ThreadSanitizer, libFuzzer targets, the real-time sanitizer gate, the lock
# hold reports (native, and the real DLL under Wine), the 32-bit Windows build
# under Wine, the torture rounds and short benchmark runs. Every step runs, whatever the one before did; the
# last line counts them ("N passed, M failed") and the exit code is non-zero
# when any failed.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=$(nproc)

# One configuration: configure, build, run its tests.
preset() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs" >/dev/null && ctest --preset "$1" -j "$jobs"
}

step_setup() { bash scripts/setup.sh; }
step_native() { preset native; }
step_tsan() { preset tsan; }
step_fuzz() { preset fuzz; }
step_rtsan() { preset rtsan; }
step_lockhold() {
  cmake --preset lockhold >/dev/null && cmake --build --preset lockhold -j "$jobs" >/dev/null &&
    build/lockhold/tests/lockhold/lock_hold_report
}
step_win32() { preset win32; }
step_lockwait() { scripts/lockhold-wine.sh build/win32; }
step_torture() { scripts/torture.sh --quick; }
step_bench() { scripts/bench.sh --quick; }

# name: what it runs
steps=(
  "setup: the packages the build needs"
  "native: unit and media tests, ASan + UBSan"
  "tsan: the same and the thread stress tests, ThreadSanitizer"
  "fuzz: libFuzzer targets, bounded runs"
  "rtsan: the render under the real-time sanitizer"
  "lockhold: how long the UI thread holds the locks (a report)"
  "win32: the 32-bit build under Wine"
  "lockwait: how long the audio thread of the 32-bit DLL waits under Wine (a report)"
  "torture: ten seeds, quick rounds"
  "bench: a few cases, 32-bit under Wine and native"
)

passed=0 failed=0 failures=()
for entry in "${steps[@]}"; do
  name=${entry%%:*}
  echo "== $entry"
  if [ "$name" != setup ] && [ ${#failures[@]} -gt 0 ] && [ "${failures[0]}" = setup ]; then
    echo "-- $name not run: setup failed"
    failed=$((failed + 1)) failures+=("$name")
    continue
  fi
  if "step_$name"; then
    passed=$((passed + 1))
  else
    echo "-- $name FAILED"
    failed=$((failed + 1)) failures+=("$name")
  fi
done

[ $failed -gt 0 ] && echo "failed: ${failures[*]}"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
