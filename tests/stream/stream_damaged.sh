#!/bin/bash
# Damaged files on air: a cut FLAC and an Opus file whose last granule claims
# millennia play to their real end and hand over there, each named once on
# the console and in the log with the seconds missing; a file with 3 s of
# zeros in it is warned of as dead air while it plays, and nothing else is.
#
# Usage: stream_damaged.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
top="$1" build="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/stream_env.sh"
fail() { echo "stream_damaged: $*" >&2; cat "$work/err" "$work/out" "$work/play.log" >&2; exit 1; }
win() { echo "Z:${1//\//\\}"; }
damaged="$build/test-media/damaged"

mkdir -p "$work/media"
cp "$damaged/cut50-tone.flac" "$damaged/lie-tone.opus" "$work/media/"
# 1.5 s of tone, 3 s of exact zeros (no dither), 1.5 s of tone.
sox -D -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 1.5 sine 300 sine 500 gain -6
sox -D -n -r 44100 -c 2 -b 16 "$work/zeros.wav" trim 0 3
sox -D "$work/tone.wav" "$work/zeros.wav" "$work/tone.wav" "$work/media/holed.wav"
run_host new-project "$(win "$work/p.shpj")" --normal "$(win "$work/media")" >/dev/null

port="$("$top/scripts/icecast-local.sh" start "$work/ice")"
# One round of the three (7.9 + 16 + 6 s) and a little more.
status=0
run_host stream "$(win "$work/p.shpj")" --server "http://127.0.0.1:$port/damaged.mp3" \
  --password-file "$(win "$work/ice/password")" --seconds 33 --log "$(win "$work/play.log")" --no-save \
  >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
for name in cut50-tone.flac lie-tone.opus; do
  n="$(grep -c "$name: .* s missing: its data ends at " "$work/err" || true)"
  [ "$n" -eq 1 ] || fail "$name named $n time(s) on the console, wanted once"
  n="$(grep -c "^# short file	.*$name	" "$work/play.log" || true)"
  [ "$n" -eq 1 ] || fail "$name named $n time(s) in the log, wanted once"
done
grep -q "warning: dead air at .* inside the media of .*holed.wav" "$work/err" || fail "the dead air in holed.wav was not named"
n="$(grep -c "warning: dead air" "$work/err" || true)"
[ "$n" -eq 1 ] || fail "$n dead-air warning(s), wanted only the one in holed.wav"
grep -q ' 0 dropped block(s)' "$work/out" || fail "the stream dropped audio: $(cat "$work/out")"
echo "stream_damaged: named once each, one dead-air warning"
