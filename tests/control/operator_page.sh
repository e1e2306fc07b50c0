#!/bin/bash
# The operator's page on a live stream: a private Icecast server on the
# loopback, the real DLL streaming under Wine with --control on a free
# loopback port, and then either every command by plain HTTP
# (operator_commands.py) or Debian's headless chromium skipping an item and
# putting another next (operator_browser.py). The play log and the stream's
# titles must then show the items in the order the page asked for.
#
# Usage: operator_page.sh SOURCE-DIR BUILD-DIR commands|browser
set -euo pipefail
top="$1" build="$2" mode="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$top/tests/stream/stream_env.sh"
win() { echo "Z:${1//\//\\}"; }

# Tones of 8 s, long enough for a person's click; one short ID.
python3 - "$work/media" <<'PY'
import array, math, os, sys, wave
def tone(path, freq, seconds):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
        n = int(seconds * 44100)
        w.writeframes(array.array("h", (int(9000 * math.sin(2 * math.pi * freq * i / 44100))
                                        for i in range(n) for _ in (0, 1))).tobytes())
top = sys.argv[1]
for k, name in enumerate("abcdef"):
    tone(f"{top}/normal/tone_{name}.wav", 300 + 70 * k, 8)
tone(f"{top}/ids/id_x.wav", 1500, 2)
tone(f"{top}/extra/new one.wav", 1000, 3)
tone(f"{top}/extra/second.wav", 1100, 3)
tone(f"{top}/../outside.wav", 1200, 3)
PY
ln -s .. "$work/media/out-link"
ln -s "$work/outside.wav" "$work/media/file-out.wav"
ln -s extra "$work/media/inside"

run_host new-project "$(win "$work/p.shpj")" --normal "$(win "$work/media/normal")" --id "$(win "$work/media/ids")" \
  --param IDint=60 >/dev/null
port="$("$top/scripts/icecast-local.sh" start "$work/ice")"
url="http://127.0.0.1:$port/live.mp3"

# Options that cannot make a safe page end the command before anything plays.
refused() {  # exit code, words of the message, then the options
  local code="$1" words="$2" got=0; shift 2
  run_host stream "$(win "$work/p.shpj")" --server "$url" --password-file "$(win "$work/ice/password")" --seconds 1 \
    --no-save "$@" >"$work/refused.out" 2>"$work/refused.err" || got=$?
  if [ "$got" -ne "$code" ] || ! grep -qF "$words" "$work/refused.err"; then
    echo "operator_page: $* gave exit code $got (wanted $code, saying \"$words\"):" >&2
    cat "$work/refused.err" >&2
    exit 1
  fi
}
if [ "$mode" = commands ]; then
  printf 'short\n' >"$work/short.token"
  refused 2 "wants --control-token-file" --control 0.0.0.0:8090
  refused 2 "go with --control" --control-media "$(win "$work/media")"
  refused 2 "a port from 1 to 65535" --control 127.0.0.1:70000
  refused 1 "16 to 256 printable characters" --control 127.0.0.1:8090 --control-token-file "$(win "$work/short.token")"
  refused 1 "wants a folder" --control 127.0.0.1:8090 --control-media "$(win "$work/media/extra/second.wav")"
  echo "ok   the control options that make no safe page are refused"
fi
control=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
seconds=60
"$top/scripts/wine-run.sh" "$host" stream "$(win "$work/p.shpj")" --server "$url" \
  --password-file "$(win "$work/ice/password")" --seconds $seconds --log "$(win "$work/play.log")" --no-save \
  --control "127.0.0.1:$control" --control-media "$(win "$work/media")" >"$work/stream.out" 2>"$work/stream.err" &
stream_pid=$!
for _ in $(seq 200); do
  grep -q "^operator's page: " "$work/stream.out" 2>/dev/null && break
  kill -0 "$stream_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "^operator's page: http://127.0.0.1:$control/" "$work/stream.out" ||
  { echo "operator_page: the page was not served:" >&2; cat "$work/stream.out" "$work/stream.err" >&2; exit 1; }

page="http://127.0.0.1:$control/"
status=0
if [ "$mode" = commands ]; then
  python3 "$here/operator_commands.py" "$page" "$work/media" || status=$?
else
  # Debian's own Python, where Debian's Selenium is installed (a python3
  # earlier in PATH, such as a pyenv one, lacks it).
  /usr/bin/python3 "$here/operator_browser.py" --url "$page" --do skip-then-next --out "$work/browser.json" || status=$?
fi
# The title of the item the page saw start goes out at the editor's next
# status tick.
if [ "$mode" = browser ] && [ "$status" -eq 0 ]; then
  next=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["next"].rsplit(".", 1)[0])' "$work/browser.json")
  for _ in $(seq 50); do
    grep -qF "$(printf '	title	%s' "$next")" "$work/stream.out" && break
    sleep 0.1
  done
fi
kill "$stream_pid" 2>/dev/null || true  # the log so far is written, item by item
wait "$stream_pid" 2>/dev/null || true
stream_pid=""
cat "$work/stream.out"
[ "$status" -eq 0 ] || { echo "operator_page: the $mode check failed; the stream said:" >&2; cat "$work/stream.err" >&2; exit 1; }
[ "$mode" = commands ] && exit 0

# The browser skipped A, so B played, and put X next: A, B, X in the play
# log and in the titles sent, one after the other.
python3 - "$work/browser.json" "$work/play.log" "$work/stream.out" <<'PY'
import json, sys
done = json.load(open(sys.argv[1]))
order = [done["skipped"], done["then"], done["next"]]
log = [line.split("\t")[1].replace("\\", "/").rsplit("/", 1)[-1] for line in open(sys.argv[2]) if not line.startswith("#")]
titles = [line.rstrip("\n").split("\t")[2] + ".wav" for line in open(sys.argv[3]) if "\ttitle\t" in line]
def in_a_row(heard):
    return any(heard[i:i + 3] == order for i in range(len(heard)))
print("asked:", order)
print("play log:", log)
print("titles:", titles)
if not in_a_row(log) or not in_a_row(titles):
    sys.exit("operator_page: the play log or the titles do not show the page's skip and next in order")
answers = [c["answeredAt"] - c["sentAt"] for c in done.get("commands", []) if c.get("answeredAt")]
print(f"the page showed the item after skip in {done['skipShownMs']:.0f} ms, the item put next in "
      f"{done['nextShownMs']:.0f} ms; the longest command took {max(answers or [0]):.0f} ms from click to answer")
PY
