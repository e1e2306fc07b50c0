#!/bin/bash
# Shows the editor with a demo playlist in the stand-in host's gui window on
# a virtual display and writes the picture to docs/editor.png.
# usage: scripts/measure/screenshot-editor.sh [BUILD-DIR]   (default build/win32, built already)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$top/scripts/demo-media.sh"
build="$(cd "$top" && cd "${1:-build/win32}" && pwd)"
host="$build/standin-host.exe"
session="$build/screenshot-session"
work="$build/screenshot"
mkdir -p "$work" "$top/docs"
"$top/tests/gui/gui_session.sh" start "$session"
trap '"$top/tests/gui/gui_session.sh" stop "$session"' EXIT
run() { "$top/tests/gui/gui_session.sh" run "$session" "$top/scripts/wine-run.sh" "$host" "$@"; }

read_demo_media < <(run make-demo-media "$work/media")
rm -f "$work/demo.shpj"
run new-project "$work/demo.shpj" --normal "${normal[@]}" --id "${ids[@]}" >/dev/null

run gui "$work/demo.shpj" --out "$work/demo.wav" --seconds 8 >/dev/null &
gui=$!
display="$(cat "$session/display")"
window=""
for _ in $(seq 1 100); do
    window="$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep '"Sembrolinator - ' | awk '{print $1}' | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "screenshot-editor: the gui window did not appear" >&2; exit 1; }
sleep 3  # a few status ticks: the playing item's name, time and media text
DISPLAY="$display" import -window "$window" "$top/docs/editor.png"
wait "$gui"
echo "wrote docs/editor.png"
