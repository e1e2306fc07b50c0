#!/bin/bash
# Times a whole render through the real plug-in DLL and the stand-in host
# under Wine: 20 items of 30 to 60 s (16-bit stereo), six of them at 48 kHz
# and the rest at 44.1 kHz, rendered once round at 44.1 kHz, on the audio
# thread and deterministic. Prints the speed in x real time.
#
# usage: scripts/bench-render-speed.sh [BUILD-DIR]   (default build/win32, built already)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$top/scripts/win32-build.sh"
use_win32_build bench-render-speed "${1:-}"
work="$build/render-speed"
mkdir -p "$work"
cd "$work"

# The items: a few seconds of two tones, repeated to length (content does
# not change the cost); every sixth... items 0, 3, 6, 9, 12 and 15 at 48 kHz.
total=$(python3 - <<'PY'
import math, struct
total = 0
for k in range(20):
    rate = 48000 if k % 3 == 0 and k < 18 else 44100
    seconds = 30 + (k * 7) % 31
    f1, f2 = 220 + 37 * k, 1000 + 113 * k
    period = bytearray()
    for i in range(rate):
        t = i / rate
        l = int(12000 * math.sin(2 * math.pi * f1 * t) + 4000 * math.sin(2 * math.pi * f2 * t))
        r = int(12000 * math.cos(2 * math.pi * f1 * t))
        period += struct.pack('<hh', l, r)
    data = bytes(period) * seconds
    head = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16)
    with open('item%02d.wav' % k, 'wb') as out:
        out.write(head + b'data' + struct.pack('<I', len(data)) + data)
    total += seconds
print(total)
PY
)
items=(item*.wav)
run() { "$top/scripts/wine-run.sh" "$host" "$@"; }
"$top/scripts/wine-server.sh" start >/dev/null 2>&1 || true
echo "${#items[@]} items, $total s in all (six at 48 kHz)"
for mode in "" --deterministic; do
    run new-project speed.shpj --plugin "$plugin" --normal "${items[@]}" >/dev/null
    began=$(date +%s.%N)
    run render speed.shpj speed.wav --plugin "$plugin" --seconds "$total" --no-save $mode >render.log 2>&1 ||
        { cat render.log >&2; exit 1; }
    ended=$(date +%s.%N)
    python3 -c "import sys; w = float(sys.argv[2]) - float(sys.argv[1]); print('%-16s %6.1f s of audio in %5.2f s: %5.0f x real time' % (sys.argv[4] or 'audio thread', float(sys.argv[3]), w, float(sys.argv[3]) / w))" \
        "$began" "$ended" "$total" "${mode#--}"
    # The items never fall silent, so any stretch of zeros is a late read.
    python3 -c "import sys; d = open('speed.wav', 'rb').read(); print('  silent stretches of 512 frames or more:', d[100:].count(bytes(4096)))"
done
rm -f speed.wav
