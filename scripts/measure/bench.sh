#!/bin/bash
# Runs the benchmarks as 32-bit programs under Wine (the switching render
# drives the real DLL) and natively beside them, and prints the ratio tables
# (scripts/measure/bench-ratios.py). JSON results land in build/<preset>/bench-results.
#
# Usage: scripts/measure/bench.sh [--quick] [--win32-only | --native-only] [--filter=REGEX] [--repetitions=N]
#   --quick  short runs of a few cases, as the test command's bench step
#   --filter only the cases whose names match, in every program but the
#            resampler's (which is then left out)
#   --repetitions  the queue and list cases N times each, interleaved in a
#            random order so that a burst of load on the machine falls on
#            several cases rather than on one; the tables take the median
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"

quick=0 win32=1 native=1 filter= repetitions=
for a in "$@"; do
  case "$a" in
    --quick) quick=1 ;;
    --win32-only) native=0 ;;
    --native-only) win32=0 ;;
    --filter=*) filter="${a#--filter=}" ;;
    --repetitions=*) repetitions="${a#--repetitions=}" ;;
    *) echo "bench: unknown option $a (use --quick, --win32-only, --native-only, --filter=REGEX, --repetitions=N)" >&2
       exit 2 ;;
  esac
done
jobs=4

# Google Benchmark for MinGW, built from Debian's source package: Debian ships
# no MinGW build. scripts/setup.sh adds the source archive to apt.
gbench="$here/build/gbench-src"
fetch_gbench() {
  [ -f "$gbench/benchmark/CMakeLists.txt" ] && return 0
  mkdir -p "$gbench"
  if ! (cd "$gbench" && apt-get source --download-only benchmark >/dev/null 2>&1); then
    echo "bench: cannot fetch the Google Benchmark sources from Debian (run scripts/setup.sh)" >&2
    return 1
  fi
  local tarball
  tarball=$(ls "$gbench"/benchmark_*.orig.tar.* | head -1)
  mkdir -p "$gbench/benchmark"
  tar xf "$tarball" -C "$gbench/benchmark" --strip-components=1
}

# Cases and run lengths. The switching render plays a fixed minute of audio
# per run; repetitions take the median against machine noise.
if [ "$quick" = 1 ]; then
  render_filter='BM_(SwitchingRender|ConvertFloor|SourceThenConvert)/512'
  queue_filter='BM_Queue(Append|ReferenceVector)/'
  playlist_filter='BM_(ChunkLoad|ChunkReferenceMemcpy)/|BM_M3uRead/10000$'
  common=(--benchmark_min_time=0.05)
  reps=(--benchmark_repetitions=1)
else
  render_filter='.'
  queue_filter='.'
  playlist_filter='.'
  common=()
  reps=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
fi
if [ -n "$repetitions" ]; then
  common+=(--benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true
    --benchmark_report_aggregates_only=true)
fi
if [ -n "$filter" ]; then
  render_filter="$filter" queue_filter="$filter" playlist_filter="$filter"
fi

run_set() {  # label, results dir, runner prefix..., then the programs' folder
  local label="$1" out="$2" dir="$3"; shift 3
  mkdir -p "$out"
  echo "== bench: $label"
  local results=() program f
  for program in render queue playlist; do
    eval "f=\$${program}_filter"
    # A filter that matches none of a program's cases leaves it out.
    [ -n "$("$@" "$dir/${program}_bench$ext" --benchmark_filter="$f" --benchmark_list_tests 2>/dev/null)" ] || continue
    if [ "$program" = render ]; then
      "$@" "$dir/render_bench$ext" --benchmark_filter="$f" "${reps[@]}" --benchmark_format=json >"$out/render.json"
    else
      "$@" "$dir/${program}_bench$ext" --benchmark_filter="$f" "${common[@]}" --benchmark_format=json >"$out/$program.json"
    fi
    results+=("$out/$program.json")
  done
  python3 "$here/scripts/measure/bench-ratios.py" "${results[@]}"
  # Resampling through libsoxr in x real time, against a copy at the clip's own rate.
  [ "$quick" = 1 ] || [ -n "$filter" ] || "$@" "$dir/resampler_bench$ext" "${common[@]}"
}

if [ "$win32" = 1 ]; then
  fetch_gbench
  cmake --preset win32 -DSEMBRO_GBENCH_SOURCE="$gbench/benchmark" >/dev/null
  cmake --build build/win32 -j "$jobs" --target render_bench queue_bench playlist_bench resampler_bench >/dev/null
  ext=.exe
  "$here/scripts/wine-server.sh" start
  trap '"$here/scripts/wine-server.sh" stop' EXIT
  run_set "32-bit under Wine" build/win32/bench-results build/win32/bench "$here/scripts/wine-run.sh"
fi
if [ "$native" = 1 ]; then
  cmake --preset bench >/dev/null
  cmake --build build/bench -j "$jobs" >/dev/null
  ext=
  run_set "native x86-64" build/bench/bench-results build/bench/bench env
fi
