#!/bin/bash
# Runs the stand-in host's torture command under Wine on a virtual display,
# once per seed, and prints the totals; fails when any seed fails.
# usage: scripts/torture.sh [--host EXE] [--session DIR] [--quick] [SEED...]
#   --host     standin-host.exe to run (default build/win32/standin-host.exe)
#   --session  a running tests/gui/gui_session.sh session to use; without it
#              one is started in a fresh folder and stopped at the end
#   seeds default to 1 to 10
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
host="$here/build/win32/standin-host.exe"
session=""
quick=()
seeds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --host) host="$2"; shift 2 ;;
    --session) session="$2"; shift 2 ;;
    --quick) quick=(--quick); shift ;;
    -*) echo "usage: $0 [--host EXE] [--session DIR] [--quick] [SEED...]" >&2; exit 2 ;;
    *) seeds+=("$1"); shift ;;
  esac
done
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3 4 5 6 7 8 9 10)
[ -f "$host" ] || { echo "torture.sh: no $host; build the win32 preset first" >&2; exit 2; }

own_session=""
if [ -z "$session" ]; then
  session="$(mktemp -d "$here/build/torture-session.XXXXXX")"
  own_session=1
  "$here/tests/gui/gui_session.sh" start "$session" || exit 1
fi
stop_session() {
  [ -n "$own_session" ] && "$here/tests/gui/gui_session.sh" stop "$session" && rm -rf "$session"
}
trap stop_session EXIT

passed=0 failed=0 bad_seeds=()
began=$(date +%s)
for seed in "${seeds[@]}"; do
  log="$(mktemp)"
  "$here/tests/gui/gui_session.sh" run "$session" "$here/scripts/wine-run.sh" "$host" torture --seed "$seed" "${quick[@]}" \
    2>&1 | tee "$log"
  code=${PIPESTATUS[0]}
  totals="$(grep -E "^torture: seed $seed: [0-9]+ passed, [0-9]+ failed" "$log" | tail -1)"
  rm -f "$log"
  if [ -z "$totals" ]; then
    echo "torture.sh: seed $seed ended without its totals (exit code $code)" >&2
    failed=$((failed + 1)); bad_seeds+=("$seed"); continue
  fi
  p=$(sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed.*/\1/' <<<"$totals")
  f=$(sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed.*/\2/' <<<"$totals")
  passed=$((passed + p)); failed=$((failed + f))
  [ "$code" -eq 0 ] && [ "$f" -eq 0 ] || bad_seeds+=("$seed")
done
echo "torture: ${#seeds[@]} seed(s) (${seeds[*]}): $passed passed, $failed failed in $(( $(date +%s) - began )) s"
[ ${#bad_seeds[@]} -eq 0 ] || { echo "torture: failing seed(s): ${bad_seeds[*]}" >&2; exit 1; }
