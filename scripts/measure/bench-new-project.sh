#!/bin/bash
# Times new-project from one large playlist under Wine, through the real
# plug-in DLL: ENTRIES lines naming FILES distinct WAV files (each a few
# frames long) in turn, as full paths, plus the same list written relative
# to the playlist's folder. Prints the time per entry, the start of the
# program (a one-entry playlist) taken off.
#
# usage: scripts/measure/bench-new-project.sh [ENTRIES [FILES [BUILD-DIR]]]
#        (default 100000 entries over 100000 files, build/win32, built already)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
entries="${1:-100000}"
files="${2:-$entries}"
source "$top/scripts/win32-build.sh"
use_win32_build bench-new-project "${3:-}"
work="$build/new-project-speed"
mkdir -p "$work/media"
cd "$work"

python3 - "$entries" "$files" <<'PY'
import os, struct, sys
entries, files = int(sys.argv[1]), int(sys.argv[2])
data = bytes(16)
wav = (b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' +
       struct.pack('<IHHIIHH', 16, 1, 2, 44100, 44100 * 4, 4, 16) + b'data' + struct.pack('<I', len(data)) + data)
for k in range(files):
    name = 'media/item%06d.wav' % k
    if not os.path.exists(name):
        with open(name, 'wb') as out:
            out.write(wav)
windows = 'Z:' + os.getcwd().replace('/', '\\') + '\\media\\'
with open('full.m3u', 'w', newline='') as out:
    out.write('#EXTM3U\r\n')
    for i in range(entries):
        out.write('#EXTINF:0,Item %d\r\n%sitem%06d.wav\r\n' % (i, windows, i % files))
with open('relative.m3u', 'w', newline='') as out:
    for i in range(entries):
        out.write('media\\item%06d.wav\r\n' % (i % files))
with open('one.m3u', 'w', newline='') as out:
    out.write('media\\item000000.wav\r\n')
PY

run() { "$top/scripts/wine-run.sh" "$host" new-project "$work/speed.shpj" --plugin "$plugin" --normal "$1" >run.log 2>&1 ||
            { cat run.log >&2; exit 1; }; }
seconds() {
    local began ended
    began=$(date +%s.%N)
    run "$1"
    ended=$(date +%s.%N)
    python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$began" "$ended"
}
"$top/scripts/wine-server.sh" start >/dev/null 2>&1 || true
run one.m3u  # warms the prefix and the file cache
start=$(seconds one.m3u)
echo "$entries entries over $files files; the program alone takes $start s"
for list in full.m3u relative.m3u; do
    total=$(seconds "$list")
    python3 -c "import sys; t, s, n = map(float, sys.argv[2:5]); print('%-13s %7.2f s: %6.1f us per entry' % (sys.argv[1], t, (t - s) / n * 1e6))" \
        "$list" "$total" "$start" "$entries"
done
rm -f speed.shpj
