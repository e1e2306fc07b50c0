#!/bin/bash
# The demo: makes a small demo media set (WAVs, and one MP3, one FLAC and one
# Ogg item made from three of them with the encoders), a project of it with an ID
# interval of one minute, and renders about ten minutes of the rotation
# through the real plug-in DLL and the stand-in host under Wine. A second
# run carries the rotation on from where the first left it; --fresh starts
# over with a new project.
#
# usage: scripts/demo-render.sh [--fresh] [BUILD-DIR]   (default build/win32, built already)
# Leaves out/demo/demo.wav, out/demo/play.log, out/demo/timeline.svg and
# out/demo/timeline.png, and out/demo/demo.shpj for the next run.
# DEMO_SECONDS (default 600) and DEMO_RATE (default 44100) change the render,
# DEMO_OUT (default out/demo) where it goes.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$top/scripts/demo-media.sh"
fresh=0
if [ "${1:-}" = "--fresh" ]; then
    fresh=1
    shift
fi
source "$top/scripts/win32-build.sh"
use_win32_build demo-render "${1:-}"
run() { "$top/scripts/wine-run.sh" "$host" "$@"; }

seconds="${DEMO_SECONDS:-600}"
rate="${DEMO_RATE:-44100}"
cd "$top"
out="${DEMO_OUT:-out/demo}"
project="$out/demo.shpj"
mkdir -p "$out"
rm -f "$out/demo.wav" "$out/play.log" "$out/timeline.svg" "$out/timeline.png"
[ "$fresh" -eq 1 ] && rm -f "$project"

echo "== demo media in $out/media"
read_demo_media < <(run make-demo-media "$out/media")
[ "${#normal[@]}" -gt 0 ] && [ "${#ids[@]}" -gt 0 ] || { echo "demo-render: no demo media made" >&2; exit 1; }
encode_demo_media "$out/media"
echo "${#normal[@]} normal items, ${#ids[@]} ID items (one MP3, one FLAC and one Ogg Vorbis among them)"

if [ -s "$project" ]; then
    echo "== project $project, carried on from the last run (--fresh starts over)"
else
    echo "== project $project (ID interval 1 minute)"
    run new-project "$project" --plugin "$plugin" --normal "${normal[@]}" --id "${ids[@]}" --param IDint=1
fi

echo "== rendering $seconds s at $rate Hz"
run render "$project" "$out/demo.wav" --plugin "$plugin" --seconds "$seconds" --rate "$rate" \
    --log "$out/play.log" --timeline "$out/timeline.svg"

# The picture: rsvg-convert (librsvg2-bin) reads the SVG on any machine;
# ImageMagick can only when it has an SVG delegate of its own.
if command -v rsvg-convert >/dev/null 2>&1; then
    rsvg-convert --background-color=white -o "$out/timeline.png" "$out/timeline.svg" ||
        echo "demo-render: rsvg-convert could not draw $out/timeline.png" >&2
elif command -v convert >/dev/null 2>&1 && convert -list format 2>/dev/null | grep -q '^ *SVG'; then
    convert "$out/timeline.svg" "$out/timeline.png" || echo "demo-render: convert could not draw $out/timeline.png" >&2
else
    echo "demo-render: cannot draw $out/timeline.png: no rsvg-convert (bash scripts/setup.sh installs librsvg2-bin)" >&2
fi
if command -v python3 >/dev/null 2>&1 && [ -s "$out/timeline.svg" ]; then
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$out/timeline.svg" ||
        { echo "demo-render: $out/timeline.svg is not well-formed XML" >&2; exit 1; }
fi

missing=()
for f in "$out/demo.wav" "$out/play.log" "$out/timeline.svg" "$out/timeline.png" "$project"; do
    [ -s "$f" ] || missing+=("$f")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "demo-render: not made (or empty): ${missing[*]}" >&2
    exit 1
fi
echo "== done: $out/demo.wav, $out/play.log, $out/timeline.svg, $out/timeline.png"
