#!/bin/bash
# Runs the stand-in host's torture command under Wine on a virtual display,
# the seeds side by side, and prints the totals; fails when any seed fails.
# Each seed's output is printed whole when it ends, so runs never interleave.
# usage: scripts/torture.sh [--host EXE] [--session DIR] [--jobs N] [--quick] [SEED...]
#   --host     standin-host.exe to run (default build/win32/standin-host.exe)
#   --session  a running tests/gui/gui_session.sh session to use; without it
#              one is started in a fresh folder and stopped at the end
#   --jobs     seeds running at once (default 4)
#   seeds default to 1 to 10
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
host="$here/build/win32/standin-host.exe"
session=""
quick=()
seeds=()
jobs=4
usage="usage: $0 [--host EXE] [--session DIR] [--jobs N] [--quick] [SEED...]"
while [ $# -gt 0 ]; do
  case "$1" in
    --host) host="$2"; shift 2 ;;
    --session) session="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --quick) quick=(--quick); shift ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) seeds+=("$1"); shift ;;
  esac
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "torture.sh: --jobs wants a whole number above 0" >&2; exit 2; }
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3 4 5 6 7 8 9 10)
[ -f "$host" ] || { echo "torture.sh: no $host; build the win32 preset first" >&2; exit 2; }

logs="$(mktemp -d)"
own_session=""
if [ -z "$session" ]; then
  session="$(mktemp -d "$here/build/torture-session.XXXXXX")"
  own_session=1
  "$here/tests/gui/gui_session.sh" start "$session" || exit 1
fi
finish() {
  # A seed still running (Ctrl-C) is ended by its own process id.
  local pid
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "$own_session" ] && "$here/tests/gui/gui_session.sh" stop "$session" && rm -rf "$session"
  rm -rf "$logs"
}
trap finish EXIT

passed=0 failed=0 bad_seeds=()
# One seed's verdict from its log, once it has ended with CODE.
tally() {  # seed, code
  local seed="$1" code="$2" totals p f
  cat "$logs/$seed"
  totals="$(grep -E "^torture: seed $seed: [0-9]+ passed, [0-9]+ failed" "$logs/$seed" | tail -1)"
  if [ -z "$totals" ]; then
    echo "torture.sh: seed $seed ended without its totals (exit code $code)" >&2
    failed=$((failed + 1)); bad_seeds+=("$seed"); return
  fi
  p=$(sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed.*/\1/' <<<"$totals")
  f=$(sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed.*/\2/' <<<"$totals")
  passed=$((passed + p)); failed=$((failed + f))
  [ "$code" -eq 0 ] && [ "$f" -eq 0 ] || bad_seeds+=("$seed")
}

declare -A seed_of
began=$(date +%s)
running=0
# Waits for any one seed and tallies it.
reap() {
  local pid code
  wait -n -p pid; code=$?
  tally "${seed_of[$pid]}" "$code"
  running=$((running - 1))
}
for seed in "${seeds[@]}"; do
  [ "$running" -lt "$jobs" ] || reap
  "$here/tests/gui/gui_session.sh" run "$session" "$here/scripts/wine-run.sh" "$host" torture --seed "$seed" "${quick[@]}" \
    >"$logs/$seed" 2>&1 </dev/null &
  seed_of[$!]="$seed"
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do reap; done
echo "torture: ${#seeds[@]} seed(s) (${seeds[*]}), $jobs at once: $passed passed, $failed failed in $(( $(date +%s) - began )) s"
[ ${#bad_seeds[@]} -eq 0 ] || { echo "torture: failing seed(s): ${bad_seeds[*]}" >&2; exit 1; }
