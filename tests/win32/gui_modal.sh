#!/bin/bash
# gui with short items while the editor's file dialog and context menu are
# each held open for two seconds (tests/win32/gui_driver.cpp): items still
# start inside each loop (the play log is written as they start) and the
# status line follows them, the paced WAV file has no silence of 10 ms or
# more between them, the window closes at once, and the summary comes out
# as for render.
# Usage: gui_modal.sh SESSION-DIR HOST-EXE DLL DRIVER-EXE WORK-DIR
set -u
session="$1" host="$2" dll="$3" driver="$4" work="$5"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rm -rf "$work" && mkdir -p "$work/media" && cd "$work" || exit 1
fail() { echo "gui_modal: $1" >&2; exit 1; }
wine_in_session() { "$here/tests/gui/gui_session.sh" run "$session" "$here/scripts/wine-run.sh" "$@"; }

# Items of 0.3 to 0.6 s, so that several change within two seconds.
for i in 0 1 2 3 4 5; do
    sox -n -r 44100 -c 2 -b 16 "media/item$i.wav" synth "0.$((3 + i % 4))" sine $((300 + 70 * i)) vol 0.5 ||
        fail "sox cannot write the media"
done
sox -n -r 44100 -c 2 -b 16 media/id.wav synth 0.3 sine 1200 vol 0.5 || fail "sox cannot write the media"
wine_in_session "$host" new-project p.shpj --normal media/item*.wav --id media/id.wav --param IDint=0.5 --plugin "$dll" \
    >/dev/null 2>&1 || fail "new-project failed"

# The window stays open until the driver closes it; --seconds only ends a stuck run.
# Named by its full path, so that the driver finds this run's window.
project="$(pwd)/p.shpj"
wine_in_session "$host" gui "$project" --seconds 60 --out paced.wav --log p.log --plugin "$dll" >gui.txt 2>&1 &
gui=$!
wine_in_session "$driver" "Sembrolinator - $project" p.log >driver.txt 2>&1
driven=$?
wait "$gui"
code=$?
cat driver.txt gui.txt
if ! grep -q "no sound device: writing the audio to paced.wav" gui.txt; then
    echo "gui_modal: skipped: a sound device opened, so there is no paced WAV file to check"
    exit 0
fi
[ "$driven" -eq 0 ] || fail "the driver could not drive the window"
[ "$code" -eq 0 ] || fail "gui ended with exit code $code"
grep -q "^summary: [0-9]* item(s) played, 0 file(s) could not be opened" gui.txt || fail "no summary"

python3 - <<'PY' || exit 1
import re, struct, sys

def fail(text):
    print("gui_modal: " + text, file=sys.stderr)
    sys.exit(1)

driver = open("driver.txt").read()
loops = re.findall(r"modal (\S+): open ([\d.]+) s, (\d+) item\(s\) started, from ([\d.-]+) to ([\d.-]+) s of audio, (\d+) names",
                   driver)
if len(loops) != 2:
    fail("expected two modal loops in the driver's report")
with open("paced.wav", "rb") as f:
    data = f.read()
count = (len(data) - 58) // 4
samples = struct.unpack("<%df" % count, data[58:58 + 4 * count])
for name, held, started, begin, end, names in loops:
    # Without idle during the loop the plug-in prepares nothing, so at most
    # the item prepared before it starts.
    if int(started) < 2:
        fail(f"{name}: {started} item(s) started in {held} s")
    if int(names) < 2:
        fail(f"{name}: the editor's status line stayed on one name")
    # Silence of 10 ms or more from the first item started in the loop to
    # the last is a gap. (Under Wine without a window manager, hiding the
    # file dialog afterwards blocks the UI thread for two seconds, and the
    # plug-in, without idle, runs out of prepared items.)
    run = longest = 0
    for frame in range(int(float(begin) * 44100), min(int(float(end) * 44100), count // 2)):
        run = run + 1 if samples[2 * frame] == 0.0 and samples[2 * frame + 1] == 0.0 else 0
        longest = max(longest, run)
    if longest >= 441:
        fail(f"{name}: a gap of {longest} silent frames")
    print(f"gui_modal: {name}: {started} items started while open, from {begin} to {end} s of audio")
close = float(re.search(r"closed in ([\d.]+) s", driver).group(1))
# Far above the half second it takes: only the old waits for windows to hide (4 s) fail it.
if close > 2.0:
    fail(f"the window took {close:.2f} s to close")
print(f"gui_modal: fine (closed in {close:.2f} s)")
PY
