#!/bin/bash
# Ctrl-C in the middle of a long render: exit code 130, a message saying so,
# and a WAV file, play log, timeline and project written with what was
# rendered. A render killed outright keeps its play log, line by line.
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

for mode in "" --threaded; do
    rm -f "$out/o.wav" "$out/p.log" "$out/t.svg"
    # Started directly, so that the signal goes to Wine and not to a shell
    # that ignores it.
    "$top/scripts/wine-run.sh" "$build/standin-host.exe" render "$out/p.shpj" "$out/o.wav" --seconds 36000 \
        --log "$out/p.log" --timeline "$out/t.svg" $mode >"$out/stdout.txt" 2>"$out/stderr.txt" &
    pid=$!
    # Stopped once the render is well on its way: past a refresh of the WAV header.
    for _ in $(seq 300); do
        [ -f "$out/o.wav" ] && [ "$(stat -c %s "$out/o.wav")" -gt 20000000 ] && break
        sleep 0.1
    done
    kill -INT "$pid"
    rc=0
    wait "$pid" || rc=$?
    [ "$rc" = 130 ] || { cat "$out/stderr.txt"; fail "exit code $rc after Ctrl-C (${mode:-default}), not 130"; }
    grep -q "stopped by Ctrl-C after .* of 600:00.000; the files hold what was rendered" "$out/stderr.txt" ||
        { cat "$out/stderr.txt"; fail "no message that the render was stopped (${mode:-default})"; }
    # The header's sizes match the file: 58 header bytes, 8 per frame.
    python3 - "$out/o.wav" <<'PY' || fail "the WAV header does not match its samples (${mode:-default})"
import struct, sys, os
path = sys.argv[1]
size = os.path.getsize(path)
b = open(path, "rb").read(58)
riff, = struct.unpack_from("<I", b, 4)
frames, = struct.unpack_from("<I", b, 46)
data, = struct.unpack_from("<I", b, 54)
sys.exit(0 if riff == size - 8 and data == size - 58 and data == 8 * frames and frames > 0 else 1)
PY
    [ -s "$out/p.log" ] || fail "no play log (${mode:-default})"
    grep -q "</svg>" "$out/t.svg" || fail "no whole timeline (${mode:-default})"
    ! cmp -s "$out/p.shpj" "$out/before.shpj" || fail "the rotation was not saved (${mode:-default})"
done
# Killed, not stopped: the log holds a whole line for every item printed so
# far, while the render still ran.
rm -f "$out/o.wav" "$out/k.log"
"$top/scripts/wine-run.sh" "$build/standin-host.exe" render "$out/p.shpj" "$out/o.wav" --seconds 36000 --no-save \
    --log "$out/k.log" >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
for _ in $(seq 300); do
    [ -f "$out/k.log" ] && [ "$(wc -l <"$out/k.log")" -ge 4 ] && break
    sleep 0.1
done
seen=$(wc -l <"$out/k.log")
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
[ "$seen" -ge 4 ] || fail "the log had $seen line(s) while the render ran, not a header and three items"
[ "$(wc -l <"$out/k.log")" -ge "$seen" ] || fail "the killed render's log lost lines"
[ "$(tail -c 1 "$out/k.log" | od -An -c | tr -d ' ')" = '\n' ] || fail "the killed render's log ends inside a line"
head -1 "$out/k.log" | grep -q "^# start" || fail "the killed render's log has no header"
awk -F'\t' 'NR > 1 && (NF != 4 || $3 != "normal") { bad = 1 } END { exit bad }' "$out/k.log" ||
    fail "a line of the killed render's log is not whole"
echo "interrupt_check: both modes stop cleanly and a killed render keeps its log"
