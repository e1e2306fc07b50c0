#!/bin/bash
# The operator's page of the gui command, on the GUI tests' virtual
# display: the editor on the screen takes the page's commands as the
# stream's hidden one does. The last item is put next and the playing one
# skipped; the play log then has that item second.
# Usage: operator_gui.sh SESSION-DIR HOST-EXE DLL WORK-DIR
set -u
session="$1" host="$2" dll="$3" work="$4"
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "operator_gui: $1" >&2; cat gui.out gui.err 2>/dev/null >&2; exit 1; }
run() { "$top/tests/gui/gui_session.sh" run "$session" "$top/scripts/wine-run.sh" "$host" "$@" --plugin "$dll"; }

python3 "$top/tests/stream/stream_check.py" media media >/dev/null || fail "cannot write the media"
run new-project p.shpj --normal media/normal >/dev/null 2>&1 || fail "new-project failed"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
page="http://127.0.0.1:$port"
run gui p.shpj --seconds 8 --log play.log --out paced.wav --control "127.0.0.1:$port" >gui.out 2>gui.err &
gui=$!
for _ in $(seq 200); do
  grep -q "^operator's page: $page/" gui.out 2>/dev/null && break
  kill -0 "$gui" 2>/dev/null || break
  sleep 0.1
done
grep -q "^operator's page: $page/" gui.out || fail "the page was not served"
post() { curl -s -o answer -w '%{http_code}' -H "Origin: $page" --data "$2" "$page/api/$1"; }
rows=""
for _ in $(seq 50); do  # the first view comes with the first idle call
  rows=$(curl -s "$page/api/rows?from=0&count=100")
  case "$rows" in '{"version"'*) break ;; esac
  sleep 0.1
done
read -r version last <<<"$(python3 -c 'import json, sys; d = json.loads(sys.argv[1]); print(d["version"], d["items"][-1]["item"])' "$rows")"
[ "$(post selection "action=next&items=$last&version=$version")" = 200 ] || fail "play next: $(cat answer)"
[ "$(post skip "")" = 200 ] || fail "skip: $(cat answer)"
wait "$gui"
second=$(grep -v '^#' play.log | sed -n 2p | cut -f2)
case "$second" in
  *tone_880.wav) echo "operator_gui: the item put next from the page played second, after the skip" ;;
  *) fail "the second item heard is $second, not the last item put next (tone_880.wav)" ;;
esac
grep -q "^operator's page: 2 command(s)" gui.out || fail "the summary does not count the two commands"
