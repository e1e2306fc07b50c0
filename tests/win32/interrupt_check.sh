#!/bin/bash
# Ctrl-C in the middle of a long render: exit code 130, a message saying so,
# and a WAV file, play log and project written with what was rendered.
# usage: interrupt_check.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
top="$1"
build="$2"
out="$build/interrupt-check"
rm -rf "$out"
mkdir -p "$out"
fail() { echo "interrupt_check: $*" >&2; exit 1; }
host() { "$top/scripts/wine-run.sh" "$build/standin-host.exe" "$@"; }

host make-demo-media "$out/media" >"$out/media.txt"
host new-project "$out/p.shpj" --normal "$out/media" >/dev/null 2>&1 || fail "new-project failed"
cp "$out/p.shpj" "$out/before.shpj"

for mode in --deterministic ""; do
    rm -f "$out/o.wav" "$out/p.log"
    # Started directly, so that the signal goes to Wine and not to a shell
    # that ignores it.
    "$top/scripts/wine-run.sh" "$build/standin-host.exe" render "$out/p.shpj" "$out/o.wav" --seconds 36000 \
        --log "$out/p.log" $mode >"$out/stdout.txt" 2>"$out/stderr.txt" &
    pid=$!
    # Stopped once the render is well on its way: past a refresh of the WAV header.
    for _ in $(seq 300); do
        [ -f "$out/o.wav" ] && [ "$(stat -c %s "$out/o.wav")" -gt 20000000 ] && break
        sleep 0.1
    done
    kill -INT "$pid"
    rc=0
    wait "$pid" || rc=$?
    [ "$rc" = 130 ] || { cat "$out/stderr.txt"; fail "exit code $rc after Ctrl-C ($mode), not 130"; }
    grep -q "stopped by Ctrl-C after .* of 600:00.000; the files hold what was rendered" "$out/stderr.txt" ||
        { cat "$out/stderr.txt"; fail "no message that the render was stopped ($mode)"; }
    # The header's sizes match the file: 58 header bytes, 8 per frame.
    python3 - "$out/o.wav" <<'PY' || fail "the WAV header does not match its samples ($mode)"
import struct, sys, os
path = sys.argv[1]
size = os.path.getsize(path)
b = open(path, "rb").read(58)
riff, = struct.unpack_from("<I", b, 4)
frames, = struct.unpack_from("<I", b, 46)
data, = struct.unpack_from("<I", b, 54)
sys.exit(0 if riff == size - 8 and data == size - 58 and data == 8 * frames and frames > 0 else 1)
PY
    [ -s "$out/p.log" ] || fail "no play log ($mode)"
    ! cmp -s "$out/p.shpj" "$out/before.shpj" || fail "the rotation was not saved ($mode)"
done
echo "interrupt_check: both modes stop cleanly"
