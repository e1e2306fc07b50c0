#!/bin/bash
# Runs fuzz targets for a long time each (default 600 s), at most FUZZ_JOBS
# (default 4) at once, with the committed seeds, the encoded seeds of the
# build (build/fuzz/fuzz-seeds) and the dictionaries; new inputs go to
# build/fuzz/long/. The decoder targets link the instrumented libraries of
# the fuzz preset, so their coverage counts the decoders' code too. Prints,
# for each target, its runs, its coverage when the seeds were loaded and at
# the end, and what it found (the crashing inputs are in build/fuzz/long/).
# Usage: scripts/measure/fuzz-long.sh [target ...]   (default: all nine)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds="${FUZZ_SECONDS:-600}"
parallel="${FUZZ_JOBS:-4}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(chunk_fuzz m3u_fuzz filter_fuzz wav_fuzz flac_fuzz vorbis_fuzz opus_fuzz mp3_fuzz wavdec_fuzz)
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$parallel" --target "${targets[@]}" >/dev/null
mkdir -p build/fuzz/long
root="$(pwd)"
run() {
  local t="$1" dict=() seeds=()
  mkdir -p "build/fuzz/long/$t"
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="$root/tests/fuzz/$t.dict")
  [ -d "build/fuzz/fuzz-seeds/$t" ] && seeds=("$root/build/fuzz/fuzz-seeds/$t")
  (cd build/fuzz/long &&
   "$root/build/fuzz/tests/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$t-" \
     "${dict[@]}" "$t" "$root/tests/fuzz/corpus/$t" "${seeds[@]}") >"build/fuzz/long/$t.log" 2>&1
}
status=0
running=0
for t in "${targets[@]}"; do
  if [ $running -ge "$parallel" ]; then wait -n || status=1; running=$((running - 1)); fi
  run "$t" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do wait -n || status=1; running=$((running - 1)); done
for t in "${targets[@]}"; do
  log="build/fuzz/long/$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  start=$(grep -m1 -o 'INITED cov: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  end=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo '?')
  found=$(find build/fuzz/long -maxdepth 1 -type f -name "$t-*" | wc -l)
  echo "$t: $runs runs in $seconds s ($((runs / seconds)) per second), coverage $start at start, $end at the end, $found found"
done
exit $status
