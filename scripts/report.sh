#!/bin/bash
# The reports that are not pass or fail, run by hand (docs/performance.md
# holds their last output): how long the UI thread holds the locks while it
# edits 100,000 items (native), how long the audio thread of the real DLL
# waits meanwhile under Wine, and the benchmarks (a few cases; --full for
# all of them). Starts with the date and the machine's load, so the output
# can be pasted whole.
#
# usage: bash scripts/report.sh [--full]      SEMBRO_JOBS  parallel build jobs (default 4)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/progress.sh
bench=(--quick)
case "${1:-}" in
  "") ;;
  --full) bench=() ;;
  *) echo "usage: bash scripts/report.sh [--full]" >&2; exit 2 ;;
esac
jobs="${SEMBRO_JOBS:-4}"

report_lockhold() {
  echo "-> building lockhold" && cmake --preset lockhold >/dev/null &&
    cmake --build --preset lockhold -j "$jobs" >/dev/null &&
    echo "-> running the lock hold report" && build/lockhold/tests/lockhold/lock_hold_report
}
report_lockwait() {
  echo "-> building win32" && cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs" >/dev/null &&
    echo "-> running the lock wait report" && scripts/measure/lockhold-wine.sh build/win32
}
report_bench() { scripts/measure/bench.sh "${bench[@]}"; }

reports=(
  "lockhold: how long the UI thread holds the locks while it edits 100,000 items (native)"
  "lockwait: how long the audio thread of the 32-bit DLL waits meanwhile, under Wine"
  "bench: the benchmarks${bench:+, a few cases}, 32-bit under Wine and native"
)

echo "report.sh${*:+ $*}, $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores; load at the start:$(awk '{ print " " $1 ", " $2 ", " $3 }' /proc/loadavg)"
status=0
for entry in "${reports[@]}"; do
  name=${entry%%:*}
  echo "== $entry"
  began=$SECONDS
  "report_$name" 2>&1 </dev/null | relay "in $name"
  code=${PIPESTATUS[0]}
  [ "$code" -eq 0 ] || { echo "-- $name could not run (exit code $code)"; status=1; }
  echo "-- $name took $(say_seconds $((SECONDS - began)))"
done
echo "load at the end:$(awk '{ print " " $1 ", " $2 ", " $3 }' /proc/loadavg)"
exit "$status"
