#!/bin/bash
# Times a render of 48 kHz items at 44.1 kHz (every frame resampled) through
# the real plug-in and the stand-in host under Wine, with this build and a
# reference build (another checkout's win32 build, e.g. the hand-written
# resampler's), runs alternating so both see the same load. Prints medians
# of the wall times and their ratio, and each build's output peak level and
# RMS difference from the other.
#
# usage: scripts/measure/bench-resampler-render.sh [--runs N] BUILD-DIR REFERENCE-BUILD-DIR
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs=5
if [ "${1:-}" = --runs ]; then runs="$2"; shift 2; fi
[ $# -eq 2 ] || { echo "usage: bench-resampler-render.sh [--runs N] BUILD-DIR REFERENCE-BUILD-DIR" >&2; exit 2; }
new="$(cd "$1" && pwd)" old="$(cd "$2" && pwd)"
for b in "$new" "$old"; do
  for f in standin-host.exe sembrolinator.dll; do
    [ -f "$b/$f" ] || { echo "bench-resampler-render: $b/$f is missing (build the win32 preset there)" >&2; exit 1; }
  done
done
export WINEPREFIX="$new/wineprefix" WINEDEBUG=-all
work="$new/resampler-render"
mkdir -p "$work"
cd "$work"
# Six items of 60 s at 48 kHz, two tones each (16-bit stereo).
[ -f item5.wav ] || for k in 0 1 2 3 4 5; do
  sox -n -r 48000 -c 2 -b 16 "item$k.wav" synth 60 sine $((220 + 37 * k)) sine $((1000 + 113 * k)) gain -6
done
seconds=360
"$top/scripts/wine-server.sh" start >/dev/null 2>&1 || true
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
rm -f new.times old.times
for b in new old; do
  dir=$new; [ $b = old ] && dir=$old
  "$top/scripts/wine-run.sh" "$dir/standin-host.exe" new-project "$b.shpj" --plugin "$dir/sembrolinator.dll" \
    --normal item*.wav >/dev/null
done
for ((r = 0; r < runs; r++)); do
  for b in new old; do
    dir=$new; [ $b = old ] && dir=$old
    began=$(now)
    "$top/scripts/wine-run.sh" "$dir/standin-host.exe" render "$b.shpj" "$b.wav" --plugin "$dir/sembrolinator.dll" \
      --seconds $seconds --seed 1 --no-save --deterministic --rate 44100 >"$b.log" 2>&1 || { cat "$b.log" >&2; exit 1; }
    python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$began" "$(now)" >>"$b.times"
  done
done
n=$(median <new.times) o=$(median <old.times)
echo "$seconds s of 48 kHz items rendered at 44.1 kHz, medians of $runs runs, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  this build      %6.2f s\n  reference build %6.2f s\n  ratio           %6.2f\n' "$n" "$o" \
  "$(python3 -c "print($n / $o)")"
sox new.wav -n stat 2>&1 | grep -E "Maximum amplitude|RMS +amplitude" | sed 's/^/  this build: /'
sox -m -v 1 new.wav -v -1 old.wav -n stat 2>&1 | grep -E "RMS +amplitude" | sed 's/^/  difference: /'
