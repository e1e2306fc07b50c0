#!/bin/bash
# The demo: makes a small demo media set, a project of it with an ID
# interval of one minute, and renders about ten minutes of the rotation
# through the real plug-in DLL and the stand-in host under Wine.
#
# usage: scripts/demo-render.sh [BUILD-DIR]   (default build/win32, built already)
# Leaves out/demo/demo.wav, out/demo/play.log, out/demo/timeline.svg and,
# when ImageMagick's convert is there, out/demo/timeline.png.
# DEMO_SECONDS (default 600) and DEMO_RATE (default 44100) change the render.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$top/scripts/demo-media.sh"
build="$(cd "$top" && cd "${1:-build/win32}" 2>/dev/null && pwd)" || {
    echo "demo-render: no build folder ${1:-build/win32}; build first: cmake --preset win32 && cmake --build --preset win32" >&2
    exit 1
}
host="$build/standin-host.exe"
plugin="$build/sembrolinator.dll"
for f in "$host" "$plugin"; do
    [ -f "$f" ] || { echo "demo-render: $f is missing; build the win32 preset first" >&2; exit 1; }
done
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
run() { "$top/scripts/wine-run.sh" "$host" "$@"; }

seconds="${DEMO_SECONDS:-600}"
rate="${DEMO_RATE:-44100}"
cd "$top"
out=out/demo
mkdir -p "$out"
rm -f "$out/demo.wav" "$out/play.log" "$out/timeline.svg" "$out/timeline.png" "$out/demo.shpj"

echo "== demo media in $out/media"
read_demo_media < <(run make-demo-media "$out/media")
[ "${#normal[@]}" -gt 0 ] && [ "${#ids[@]}" -gt 0 ] || { echo "demo-render: no demo media made" >&2; exit 1; }
echo "${#normal[@]} normal items, ${#ids[@]} ID items"

echo "== project $out/demo.shpj (ID interval 1 minute)"
run new-project "$out/demo.shpj" --plugin "$plugin" --normal "${normal[@]}" --id "${ids[@]}" --param IDint=1

echo "== rendering $seconds s at $rate Hz"
run render "$out/demo.shpj" "$out/demo.wav" --plugin "$plugin" --seconds "$seconds" --rate "$rate" \
    --log "$out/play.log" --timeline "$out/timeline.svg"

if command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | head -n 1 | grep -q 'ImageMagick'; then
    convert "$out/timeline.svg" "$out/timeline.png" && echo "timeline picture: $out/timeline.png"
fi
echo "== done: $out/demo.wav, $out/play.log, $out/timeline.svg"
