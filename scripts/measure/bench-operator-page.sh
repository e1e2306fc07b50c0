#!/bin/bash
# The operator's page with a long rotation: a stream of ITEMS items (a
# playlist naming 20 WAV files of 20 s in turn) to a private Icecast server,
# with --control on the loopback. Headless chromium opens the page and
# scrolls to the last row (operator_browser.py load), then commands are
# timed by curl from request to answer, which comes once the plug-in's
# editor has carried them out. The stream's own summary tells its late and
# dropped blocks and how long the desk held the UI thread.
#
# usage: scripts/measure/bench-operator-page.sh [ITEMS [BUILD-DIR]]   (default 100000, build/win32)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
items="${1:-100000}"
source "$top/scripts/win32-build.sh"
use_win32_build bench-operator-page "${2:-}"
work="$(mktemp -d)"
stream_pid=""
cleanup() {
  [ -n "$stream_pid" ] && kill "$stream_pid" 2>/dev/null || true
  "$top/scripts/icecast-local.sh" stop "$work/ice" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
win() { echo "Z:${1//\//\\}"; }
run_host() { "$top/scripts/wine-run.sh" "$host" "$@"; }

python3 - "$work" "$items" <<'PY'
import array, math, os, sys, wave
work, items = sys.argv[1], int(sys.argv[2])
os.makedirs(f"{work}/media", exist_ok=True)
names = []
for k in range(20):
    name = f"{work}/media/tone_{k:02d}.wav"
    with wave.open(name, "wb") as w:
        w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
        one = array.array("h", (int(8000 * math.sin(2 * math.pi * (200 + 40 * k) * i / 44100)) for i in range(44100)
                                for _ in (0, 1))).tobytes()
        w.writeframes(one * 20)
    names.append("Z:" + name.replace("/", "\\"))
with open(f"{work}/long.m3u", "w") as out:
    out.write("".join(names[i % 20] + "\n" for i in range(items)))
PY
run_host new-project "$(win "$work/long.shpj")" --normal "$(win "$work/long.m3u")" --param IDint=600 >/dev/null
port="$("$top/scripts/icecast-local.sh" start "$work/ice")"
control=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
run_host stream "$(win "$work/long.shpj")" --server "http://127.0.0.1:$port/long.mp3" \
  --password-file "$(win "$work/ice/password")" --seconds 60 --no-save --control "127.0.0.1:$control" \
  >"$work/stream.out" 2>"$work/stream.err" &
stream_pid=$!
page="http://127.0.0.1:$control"
for _ in $(seq 300); do
  curl -s -o /dev/null "$page/api/state" && break
  sleep 0.1
done
echo "$items items in the rotation"
/usr/bin/python3 "$top/tests/control/operator_browser.py" --url "$page/" --do load --expect-rows "$items" \
  --out "$work/load.json" | sed 's/^/  browser: /'
python3 -c 'import json, sys; d = json.load(open(sys.argv[1]))
print("page with %d rows: first rows drawn %.0f ms after the page began loading; %d rows in the page; last row shown: %s"
      % (int(sys.argv[2]), d["firstRowsMs"], d["domRows"], d["lastRowShown"]))' "$work/load.json" "$items"

timed() {  # what, then curl's arguments
  local what="$1"; shift
  curl -s -o "$work/answer" -w "%{http_code} %{time_total}\n" -H "Origin: $page" "$@" >"$work/timing"
  read -r code seconds <"$work/timing"
  printf '  %-44s %s in %4.0f ms\n' "$what" "$code" "$(python3 -c "print($seconds * 1000)")"
  [ "$code" = 200 ] || echo "    $(cat "$work/answer")"
}
echo "commands, request to answer (carried out by the editor):"
version=$(curl -s "$page/api/state" | python3 -c 'import json, sys; print(json.load(sys.stdin)["version"])')
timed "state" "$page/api/state"
timed "rows 0-99" "$page/api/rows?from=0&count=100"
timed "rows 99900-99999 (last page)" "$page/api/rows?from=$((items - 100))&count=100"
timed "play next (the last item)" --data "action=next&items=$((items - 1))&version=$version" "$page/api/selection"
timed "skip" --data "" "$page/api/skip"
timed "filter \"tone_07\" ($((items / 20)) rows)" --data "text=tone_07" "$page/api/filter"
sleep 0.5
version=$(curl -s "$page/api/state" | python3 -c 'import json, sys; print(json.load(sys.stdin)["version"])')
timed "move to the end (a filtered row)" --data "action=prolong&items=7&version=$version" "$page/api/selection"
timed "filter cleared" --data "text=" "$page/api/filter"
timed "randomize" --data "how=random" "$page/api/order"
timed "ID interval 30" --data "name=IDint&value=30" "$page/api/param"
wait "$stream_pid" || true
stream_pid=""
grep -E "^summary:|^operator's page:" "$work/stream.out"
