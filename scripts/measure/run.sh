#!/bin/bash
# Runs one measuring script of this folder and frames its output with the
# command, the date, the cores and the machine's load before and after, so
# that docs/performance.md can hold the output whole, as it came.
#
# usage: bash scripts/measure/run.sh NAME [ARGS...]   (NAME: bench-render-speed, bench-handover, ...)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
name="${1:-}"
script="$here/${name%.sh}.sh"
if [ -z "$name" ] || [ "$name" = run ] || [ ! -f "$script" ]; then
  echo "usage: bash scripts/measure/run.sh NAME [ARGS...], NAME one of:" \
    $(cd "$here" && ls ./*.sh | sed 's|^\./||; s|\.sh$||' | grep -vx run) >&2
  exit 2
fi
shift
load() { awk '{ print $1 ", " $2 ", " $3 }' /proc/loadavg; }
echo "\$ scripts/measure/${name%.sh}.sh${*:+ $*}"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; load (1, 5, 15 min) at the start: $(load)"
began=$SECONDS
bash "$script" "$@"
code=$?
echo "load at the end: $(load); took $((SECONDS - began)) s; exit code $code"
exit "$code"
