#!/bin/bash
# The gui command on a virtual display: it plays, and without a sound device
# it says once that it writes the paced WAV file, with nothing from the sound
# layer below; a project with no items ends with the summary and exit code 4,
# as render does; dead air inside an item is warned of as it plays and named
# in the summary; clashing outputs are refused.
# Usage: gui_messages.sh SESSION-DIR HOST-EXE DLL WORK-DIR
set -u
session="$1" host="$2" dll="$3" work="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
run() { "$here/tests/gui/gui_session.sh" run "$session" "$here/scripts/wine-run.sh" "$host" "$@" --plugin "$dll" 2>&1; }

run new-project p.shpj --empty >/dev/null || { echo "gui_messages: new-project failed" >&2; exit 1; }
output="$(run gui p.shpj --seconds 2 --out paced.wav)"
code=$?
echo "$output"
fail() { echo "gui_messages: $1" >&2; exit 1; }
[ "$code" -eq 4 ] || fail "gui ended with exit code $code, not 4 for nothing but silence"
echo "$output" | grep -q "^summary: 0 item(s) played" || fail "no summary"
echo "$output" | grep -q "the whole output is silence: the project has no items" || fail "no reason for the silence"
if echo "$output" | grep -q "ALSA lib\|snd_"; then fail "the sound layer's messages came through"; fi
said="$(echo "$output" | grep -c "no sound device: writing the audio to paced.wav at the pace of real time")"
if [ "$said" -eq 1 ]; then
  [ -s paced.wav ] || fail "it said it writes paced.wav, but there is none"
elif [ "$said" -ne 0 ]; then
  fail "the missing sound device was reported $said times"
fi
# 1.5 s of tone, 3 s of zeros, 1.5 s of tone: one warning as the zeros pass 2 s.
python3 - <<'PY' || fail "cannot write holed.wav"
import math, struct, wave
with wave.open("holed.wav", "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(44100)
    frames = bytearray()
    for i in range(6 * 44100):
        v = 0 if 1.5 * 44100 <= i < 4.5 * 44100 else int(8000 * math.sin(i * 0.0427) + 9000)
        frames += struct.pack("<hh", v, -v)
    w.writeframes(bytes(frames))
PY
run new-project holed.shpj --normal holed.wav >/dev/null || fail "new-project of holed.wav failed"
output="$(run gui holed.shpj --seconds 5 --out holed-out.wav)"
echo "$output"
[ "$(echo "$output" | grep -c "warning: dead air at 00:01.500 of the play, over 2.000 s so far, inside the media of .*holed.wav")" -eq 1 ] ||
  fail "the dead air inside holed.wav was not warned of once"
echo "$output" | grep -q "^silence inside the media of .*holed.wav: 3.000 s in 1 stretch(es): at 00:01.500 for 3.000 s" ||
  fail "the summary does not name holed.wav"
# An output that is another output or the project is refused before anything is written.
cp p.shpj before.shpj
for clash in "--log p.shpj" "--out same.wav --log same.wav"; do
    said="$(run gui p.shpj --seconds 1 $clash)"
    code=$?
    [ "$code" -eq 2 ] || fail "gui $clash ended with exit code $code, not 2"
    echo "$said" | grep -q "are the same file; nothing was written" || fail "gui $clash: $said"
    cmp -s p.shpj before.shpj || fail "gui $clash changed the project"
    [ ! -e same.wav ] || fail "gui $clash wrote same.wav"
done
echo "gui_messages: fine"
