#!/bin/bash
# What a file render costs under Wine, through the real plug-in DLL and the
# stand-in host: the demo media rendered for S seconds of audio (default
# 900), each run's wall time and CPU time (the host's process and its Wine
# server together), medians of the runs.
#  - Waits: the one-thread mode and the threaded one, with the render pinned
#    to one core and to three, and CPU time over wall time.
#  - Output: 24-bit and 16-bit against 32-bit float in the same round.
# With --base DIR, an older build (configured and built like BUILD-DIR) runs
# beside this one in every round, and its one-thread files are compared
# byte for byte with this build's default ones in every format. Each build
# is asked for its one-thread and threaded flags (--deterministic was once
# needed for the first, and the second was the default).
#
# usage: scripts/measure/bench-render-cost.sh [--runs N] [--seconds S] [--base BUILD-DIR] [BUILD-DIR]
#        (default: 3 runs, this checkout's build/win32, built already)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs=3
seconds=900
base=""
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --base) base="$(cd "$2" && pwd)"; shift 2 ;;
        *) break ;;
    esac
done
source "$top/scripts/win32-build.sh"
use_win32_build bench-render-cost "${1:-}"
command -v /usr/bin/time >/dev/null || { echo "bench-render-cost: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
work="$build/render-cost"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# name -> host, plug-in, one-thread flag, threaded flag.
declare -A hostOf pluginOf oneFlag threadFlag
builds=(this)
hostOf[this]="$host"
pluginOf[this]="$plugin"
if [ -n "$base" ]; then
    builds=(base this)
    hostOf[base]="$base/standin-host.exe"
    pluginOf[base]="$base/sembrolinator.dll"
fi
run() { "$top/scripts/wine-run.sh" "$@"; }
for b in "${builds[@]}"; do
    helpText="$(run "${hostOf[$b]}" help render)"
    if grep -q -- '--threaded' <<<"$helpText"; then oneFlag[$b]=""; threadFlag[$b]="--threaded"
    else oneFlag[$b]="--deterministic"; threadFlag[$b]=""; fi
done

"$top/scripts/wine-server.sh" start >/dev/null 2>&1 || true
run "$host" make-demo-media 'Z:'"$work/media" >/dev/null
run "$host" new-project cost.shpj --plugin "$plugin" --normal 'Z:'"$work/media" >/dev/null 2>&1

source "$top/scripts/measure/wine-server-cpu.sh"
last=$(($(nproc) - 1))

# timed NAME CORES BUILD FLAG FORMAT: one render; appends "wall cpu" to NAME.runs.
timed() {
    local name="$1" cores="$2" b="$3" flag="$4" format="$5" before after
    local pin="$last"; [ "$cores" -gt 1 ] && pin="$((last - cores + 1))-$last"
    before=$(server_ticks)
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %U %S' -o "$name.rusage" taskset -c "$pin" "$top/scripts/wine-run.sh" "${hostOf[$b]}" \
        render cost.shpj "$name.wav" --plugin "${pluginOf[$b]}" --seconds "$seconds" --seed 1 --no-save --quiet \
        --format "$format" $flag >"$name.log" 2>&1 || { cat "$name.log" >&2; return 1; }
    after=$(server_ticks)
    awk -v s=$((after - before)) -v t="$tick" '{ printf "%s %.3f\n", $1, $2 + $3 + s / t }' "$name.rusage" >>"$name.runs"
}

report() {  # NAME LABEL [REFERENCE-NAME]: median wall and CPU, CPU/wall, and wall against the reference
    python3 - "$@" <<'PY'
import statistics, sys
def med(name):
    rows = [tuple(map(float, l.split())) for l in open(name + '.runs')]
    return statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows)
wall, cpu = med(sys.argv[1])
line = '  %-44s wall %7.2f s  cpu %7.2f s  cpu/wall %5.2f' % (sys.argv[2], wall, cpu, cpu / wall)
if len(sys.argv) > 3:
    line += '  wall %.2f x %s' % (wall / med(sys.argv[3])[0], sys.argv[3])
print(line)
PY
}

echo "demo media rendered for $seconds s of audio at 44.1 kHz, medians of $runs runs ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
for ((r = 0; r < runs; r++)); do
    for cores in 1 3; do
        for b in "${builds[@]}"; do
            timed "waits-$b-$cores-one" "$cores" "$b" "${oneFlag[$b]}" f32
            timed "waits-$b-$cores-threaded" "$cores" "$b" "${threadFlag[$b]}" f32
        done
    done
    for b in "${builds[@]}"; do
        for format in f32 s24 s16; do timed "out-$b-$format" 3 "$b" "${oneFlag[$b]}" "$format"; done
    done
done
echo "Waits (32-bit float):"
for cores in 1 3; do
    for b in "${builds[@]}"; do
        report "waits-$b-$cores-one" "$b, $cores core(s), one thread"
        report "waits-$b-$cores-threaded" "$b, $cores core(s), threaded" "waits-$b-$cores-one"
    done
done
echo "Output (3 cores, one thread):"
for b in "${builds[@]}"; do
    for format in f32 s24 s16; do report "out-$b-$format" "$b, $format" "out-$b-f32"; done
done
if [ -n "$base" ]; then
    for format in f32 s24 s16; do
        cmp -s "out-base-$format.wav" "out-this-$format.wav" && echo "  $format: base and this wrote the same bytes" ||
            echo "  $format: base and this wrote DIFFERENT bytes"
    done
fi
rm -f ./*.wav
