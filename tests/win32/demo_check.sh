#!/bin/bash
# The demo as a newcomer runs it, short: every file it promises is made and
# not empty, the second run carries the rotation on, and --fresh starts over.
# usage: demo_check.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
top="$1"
build="$2"
out="$build/demo-check"
export DEMO_OUT="$out" DEMO_SECONDS=30
rm -rf "$out"
fail() { echo "demo_check: $*" >&2; exit 1; }

# The first normal item of a play log, and the last one.
first_normal() { awk -F'\t' '$3 == "normal" { print $4; exit }' "$1"; }
last_normal() { awk -F'\t' '$3 == "normal" { name = $4 } END { print name }' "$1"; }

bash "$top/scripts/demo-render.sh" --fresh "$build" >"$out.first.txt" 2>&1 || { cat "$out.first.txt"; fail "first run failed"; }
for f in demo.wav play.log timeline.svg timeline.png demo.shpj; do
    [ -s "$out/$f" ] || fail "$f was not made"
done
if command -v sox >/dev/null 2>&1; then
    info="$(sox --i "$out/demo.wav" 2>&1)" || fail "sox cannot read demo.wav: $info"
    ! grep -qi "warn" <<<"$info" || fail "sox warns about demo.wav: $info"
    grep -q "32-bit Floating Point PCM" <<<"$info" || fail "demo.wav is not float: $info"
fi
cp "$out/play.log" "$out/first.log"
bash "$top/scripts/demo-render.sh" "$build" >"$out.second.txt" 2>&1 || { cat "$out.second.txt"; fail "second run failed"; }
grep -q "carried on from the last run" "$out.second.txt" || fail "the second run made a new project"
[ "$(first_normal "$out/play.log")" = "$(last_normal "$out/first.log")" ] ||
    fail "the second run starts with $(first_normal "$out/play.log"), not $(last_normal "$out/first.log") where the first stopped"
bash "$top/scripts/demo-render.sh" --fresh "$build" >"$out.third.txt" 2>&1 || { cat "$out.third.txt"; fail "--fresh run failed"; }
cmp -s "$out/play.log" "$out/first.log" || fail "--fresh does not start the rotation over"

# A picture that cannot be made fails the demo instead of passing in silence.
mkdir -p "$out/broken-tools"
printf '#!/bin/sh\nexit 1\n' >"$out/broken-tools/rsvg-convert"
chmod +x "$out/broken-tools/rsvg-convert"
if PATH="$out/broken-tools:$PATH" bash "$top/scripts/demo-render.sh" "$build" >"$out.fourth.txt" 2>&1; then
    fail "the demo passed without a timeline picture"
fi
grep -q "not made (or empty): .*timeline.png" "$out.fourth.txt" || { cat "$out.fourth.txt"; fail "no word of the missing picture"; }
echo "demo_check: all files made, the rotation carried on, --fresh started over"
