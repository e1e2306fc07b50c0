#!/bin/bash
# What going on air costs: the demo rotation streamed live for S seconds
# (default 120) at 128 kbit/s to a private Icecast server, in MP3 and in
# Ogg Vorbis, through the real plug-in DLL and the stand-in host under Wine,
# against ffmpeg streaming the same demo files live (-re), at 44.1 kHz, encoded
# with the same bitrate, to the same server. Prints the
# CPU time per second of audio (the host's processes and its Wine server
# together; ffmpeg's process), medians of the runs, and ours against ffmpeg.
# Under Wine the stream runs again as a second process in a hidden window
# station, which Wine starts detached, so no wait() reaps it and its time
# is not in the first one's rusage: the host's time is counted by perf stat,
# which follows every process and thread it starts.
# Each run is pinned to one core (taskset), so what one costs cannot hide
# in another core's idle time.
#
# With --profile, a further host stream of each format runs under
# linux-perf, and the modules (and the Windows modules' own functions, by
# their symbol tables) that take its time are listed.
#
# usage: scripts/measure/bench-stream-cost.sh [--runs N] [--seconds S] [--profile] [BUILD-DIR]
#        (default: 1 run, this checkout's build/win32, built already)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs=1
seconds=120
profile=0
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --profile) profile=1; shift ;;
        *) break ;;
    esac
done
source "$top/scripts/win32-build.sh"
use_win32_build bench-stream-cost "${1:-}"
source "$top/scripts/demo-media.sh"
for tool in /usr/bin/time ffmpeg taskset; do
    command -v "$tool" >/dev/null || { echo "bench-stream-cost: needs $tool (bash scripts/setup.sh installs it)" >&2; exit 1; }
done
command -v perf >/dev/null || { echo "bench-stream-cost: needs perf (apt-get install linux-perf)" >&2; exit 1; }
work="$build/stream-cost"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
cleanup() { "$top/scripts/icecast-local.sh" stop "$work/ice" || true; }
trap cleanup EXIT
"$top/scripts/wine-server.sh" start >/dev/null 2>&1 || true

run() { "$top/scripts/wine-run.sh" "$host" "$@"; }
read_demo_media < <(run make-demo-media 'Z:'"$work/media")
run new-project cost.shpj --plugin "$plugin" --normal "${normal[@]}" --id "${ids[@]}" >/dev/null 2>&1
# The same files for ffmpeg, in the order made, round and round. Its concat
# reader wants one sample rate throughout, so the few at 48 kHz are made
# 44.1 kHz beforehand: the host resamples those live, a small part of its cost.
mkdir -p same-rate
for f in "$work"/media/*.wav; do
    ffmpeg -nostdin -hide_banner -loglevel error -i "$f" -ar 44100 -ac 2 -c:a pcm_s16le "same-rate/${f##*/}"
    printf "file '%s'\n" "$work/same-rate/${f##*/}"
done >files.txt
port="$("$top/scripts/icecast-local.sh" start "$work/ice")"
password="$(cat "$work/ice/password")"

source "$top/scripts/measure/wine-server-cpu.sh"
core=$(($(nproc) - 1))

# host FORMAT: one stream by the host; appends its CPU seconds to
# host-FORMAT.runs: the whole, then the process and its Wine server apart.
host_stream() {
    local format="$1" before after
    before=$(server_ticks)
    perf stat -x, -e task-clock -o task-clock taskset -c "$core" "$top/scripts/wine-run.sh" "$host" stream cost.shpj \
        --plugin "$plugin" --server "http://127.0.0.1:$port/host.$format" --password-file "$work/ice/password" \
        --format "$format" --bitrate 128 --seconds "$seconds" --seed 1 --no-save >"host-$format.log" 2>&1 ||
        { cat "host-$format.log" >&2; return 1; }
    after=$(server_ticks)
    awk -F, -v s=$((after - before)) -v t="$tick" '$3 == "task-clock" { c = $1 / 1000
        printf "%.3f %.3f %.3f\n", c + s / t, c, s / t }' task-clock >>"host-$format.runs"
}

# ffmpeg FORMAT: the same files streamed live by ffmpeg; appends to ffmpeg-FORMAT.runs.
ffmpeg_stream() {
    local format="$1" codec=(-c:a libmp3lame -b:a 128k -f mp3 -content_type audio/mpeg)
    [ "$format" = ogg ] && codec=(-c:a libvorbis -b:a 128k -f ogg -content_type application/ogg)
    /usr/bin/time -f '%U %S' -o rusage taskset -c "$core" ffmpeg -nostdin -hide_banner -loglevel error -re \
        -stream_loop -1 -f concat -safe 0 -i files.txt -t "$seconds" -ar 44100 -ac 2 "${codec[@]}" \
        "icecast://source:$password@127.0.0.1:$port/ffmpeg.$format" >"ffmpeg-$format.log" 2>&1 ||
        { cat "ffmpeg-$format.log" >&2; return 1; }
    awk '{ printf "%.3f\n", $1 + $2 }' rusage >>"ffmpeg-$format.runs"
}

echo "stream cost: the demo rotation, $seconds s live at 128 kbit/s, one core each, medians of $runs run(s)" \
    "($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
for ((r = 0; r < runs; r++)); do
    for format in mp3 ogg; do
        host_stream "$format"
        ffmpeg_stream "$format"
    done
done
for format in mp3 ogg; do
    python3 - "$format" "$seconds" <<'PY'
import statistics, sys
fmt, seconds = sys.argv[1], float(sys.argv[2])
def med(who, column=0):
    return statistics.median(float(l.split()[column]) for l in open('%s-%s.runs' % (who, fmt))) * 1000 / seconds
host, ffmpeg = med('host'), med('ffmpeg')
print('  %-4s host %6.1f ms CPU per s of audio (processes %.1f, Wine server %.1f), ffmpeg %6.1f ms: %.2f x ffmpeg'
      % (fmt, host, med('host', 1), med('host', 2), ffmpeg, host / ffmpeg))
PY
done

[ "$profile" = 1 ] || exit 0
# Samples of the host's process by thread, and in each by module, or by
# function inside the host and the plug-in (their symbol tables: perf sees
# Windows code only as anonymous memory).
for format in mp3 ogg; do
    taskset -c "$core" "$top/scripts/wine-run.sh" "$host" stream cost.shpj --plugin "$plugin" \
        --server "http://127.0.0.1:$port/profile.$format" --password-file "$work/ice/password" --format "$format" \
        --seconds "$seconds" --seed 1 --no-save >"profile-$format.log" 2>&1 &
    pid=$!
    sleep 10  # past the start
    perf record -q -F 999 -p "$pid" -o "perf-$format.data" -- sleep "$((seconds - 20))" >/dev/null 2>&1 || true
    wait "$pid" || true
    echo "profile, $format ($(perf script -i "perf-$format.data" 2>/dev/null | wc -l) samples at 999 Hz over $((seconds - 20)) s):"
    python3 - "perf-$format.data" "$host" "$plugin" <<'PY'
import bisect, collections, subprocess, sys

def table(path):  # the image's address range and its functions, by address
    base = size = 0
    for line in subprocess.run(['i686-w64-mingw32-objdump', '-p', path], capture_output=True, text=True).stdout.splitlines():
        f = line.split()
        if f[:1] == ['ImageBase']: base = int(f[1], 16)
        if f[:1] == ['SizeOfImage']: size = int(f[1], 16)
    rows = []
    nm = subprocess.run(['i686-w64-mingw32-nm', '--defined-only', '-n', '-C', path], capture_output=True, text=True)
    for line in nm.stdout.splitlines():
        f = line.split(None, 2)
        if len(f) == 3 and f[1] in 'tT': rows.append((int(f[0], 16), f[2]))
    return base, base + size, [r[0] for r in rows], [r[1] for r in rows], path.rsplit('/', 1)[-1]

tables = [table(p) for p in sys.argv[2:]]
out = subprocess.run(['perf', 'script', '-i', sys.argv[1], '-F', 'tid,ip,dso'], capture_output=True, text=True).stdout
threads, total = collections.defaultdict(collections.Counter), 0
for line in out.splitlines():
    f = line.split()
    if len(f) < 3: continue
    ip, where = int(f[1], 16), f[2].strip('()').rsplit('/', 1)[-1]
    for lo, hi, starts, names, module in tables:
        if lo <= ip < hi:
            i = bisect.bisect_right(starts, ip) - 1
            where = module + ' ' + (names[i][:70] if i >= 0 else '?')
    if where.startswith('perf-'): where = 'other Windows code'
    threads[f[0]][where] += 1
    total += 1
for tid, counts in sorted(threads.items(), key=lambda kv: -sum(kv[1].values())):
    print('  thread %s: %.0f %%' % (tid, 100.0 * sum(counts.values()) / total))
    for where, n in counts.most_common(8):
        print('    %5.1f %%  %s' % (100.0 * n / total, where))
PY
done
