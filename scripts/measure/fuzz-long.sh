#!/bin/bash
# Runs fuzz targets for a long time each (default 600 s), in parallel, with
# the committed seeds and dictionaries; new inputs go to build/fuzz/long/.
# Usage: scripts/measure/fuzz-long.sh [target ...]   (default: all nine)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds="${FUZZ_SECONDS:-600}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(chunk_fuzz m3u_fuzz filter_fuzz wav_fuzz flac_fuzz vorbis_fuzz opus_fuzz mp3_fuzz wavdec_fuzz)
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}" >/dev/null
mkdir -p build/fuzz/long
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/long/$t"
  dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  build/fuzz/tests/fuzz/$t -max_total_time="$seconds" -print_final_stats=1 "${dict[@]}" \
    "build/fuzz/long/$t" "tests/fuzz/corpus/$t" >"build/fuzz/long/$t.log" 2>&1 &
done
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/long/$t.log" | grep -o '[0-9]*$' || echo 0)
  cov=$(grep -o 'cov: [0-9]*' "build/fuzz/long/$t.log" | tail -1 || true)
  echo "$t: $runs runs in ${seconds} s ($((runs / seconds)) per second), $cov, $(grep -c 'ERROR' "build/fuzz/long/$t.log" || true) errors"
done
exit $status
