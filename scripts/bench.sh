#!/bin/bash
# Runs the benchmarks as 32-bit programs under Wine (the switching render
# drives the real DLL) and natively beside them, and prints the ratio tables
# (scripts/bench-ratios.py). JSON results land in build/<preset>/bench-results.
#
# Usage: scripts/bench.sh [--quick] [--win32-only | --native-only]
#   --quick  short runs of a few cases, as the test command's bench step
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

quick=0 win32=1 native=1
for a in "$@"; do
  case "$a" in
    --quick) quick=1 ;;
    --win32-only) native=0 ;;
    --native-only) win32=0 ;;
    *) echo "bench: unknown option $a (use --quick, --win32-only, --native-only)" >&2; exit 2 ;;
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

run_set() {  # label, results dir, runner prefix..., then the programs' folder
  local label="$1" out="$2" dir="$3"; shift 3
  mkdir -p "$out"
  echo "== bench: $label"
  "$@" "$dir/render_bench$ext" --benchmark_filter="$render_filter" "${reps[@]}" --benchmark_format=json >"$out/render.json"
  "$@" "$dir/queue_bench$ext" --benchmark_filter="$queue_filter" "${common[@]}" --benchmark_format=json >"$out/queue.json"
  "$@" "$dir/playlist_bench$ext" --benchmark_filter="$playlist_filter" "${common[@]}" --benchmark_format=json \
    >"$out/playlist.json"
  python3 "$here/scripts/bench-ratios.py" "$out/render.json" "$out/queue.json" "$out/playlist.json"
  # Resampling in x real time, against the same filter computed frame by frame.
  [ "$quick" = 1 ] || "$@" "$dir/resampler_bench$ext" "${common[@]}"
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
