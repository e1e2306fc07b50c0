#!/bin/bash
# Names and titles in UTF-8 to a server configured as Debian ships it
# (/etc/icecast2/icecast.xml, only port, address, passwords, logs and owner
# changed): accented names under code page 1252 (C.UTF-8), Cyrillic and
# Japanese ones under 65001 (hi_IN.UTF-8, when the machine has it; setup.sh
# makes it). Both streams go on air at once, without a display; curl reads
# each with ICY metadata, and the server's status-json.xsl is read too.
#
# Usage: stream_charset.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
top="$1" build="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/stream_env.sh"
win() { echo "Z:${1//\//\\}"; }

# case locale mount name description item...
cases=("C.UTF-8|latin.mp3|Radio Prüfung|Écoute ça, déjà|Café crème|Déjà vu|Noël à Zürich")
if [ "$(LC_ALL=hi_IN.UTF-8 locale charmap 2>/dev/null)" = UTF-8 ]; then
  cases+=("hi_IN.UTF-8|utf8.mp3|Радио Тест 東京|Описание, 説明|Москва|東京の夜|Привет мир")
else
  echo "stream_charset: hi_IN.UTF-8 is not installed, so code page 65001 goes untested (bash scripts/setup.sh makes it)"
fi

port="$("$top/scripts/icecast-local.sh" start "$work/ice" stock)"
pids=()
for entry in "${cases[@]}"; do
  IFS='|' read -r locale mount name description items <<<"$entry"
  IFS='|' read -r -a items <<<"${entry#*|*|*|*|}"
  dir="$work/$mount"
  mkdir -p "$dir/media"
  for item in "${items[@]}"; do sox -n -r 44100 -c 2 "$dir/media/$item.wav" synth 3 sine 330 vol 0.3; done
  sox -n -r 44100 -c 2 "$dir/id.wav" synth 1 sine 880 vol 0.3
  LC_ALL="$locale" run_host new-project "$(win "$dir/p.shpj")" --normal "$(win "$dir/media")" --id "$(win "$dir/id.wav")" \
    --param IDint=0.5 >/dev/null
  LC_ALL="$locale" "$top/scripts/wine-run.sh" "$host" stream "$(win "$dir/p.shpj")" \
    --server "http://127.0.0.1:$port/$mount" --password-file "$(win "$work/ice/password")" \
    --name "$name" --description "$description" --seconds 24 --no-save >"$dir/stream.out" 2>"$dir/stream.err" &
  pids+=($!)
done
stream_pid="${pids[*]}"  # stopped by the cleanup if the test ends early
sleep 6
listeners=()
for entry in "${cases[@]}"; do
  IFS='|' read -r locale mount rest <<<"$entry"
  curl -s --max-time 12 -H 'Icy-MetaData: 1' -D "$work/$mount/headers" -o "$work/$mount/rec" \
    "http://127.0.0.1:$port/$mount" &
  listeners+=($!)
done
for pid in "${listeners[@]}"; do wait "$pid" || true; done  # curl ends at its time limit
curl -s --max-time 5 -o "$work/status.json" "http://127.0.0.1:$port/status-json.xsl"
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
stream_pid=""
for entry in "${cases[@]}"; do
  IFS='|' read -r locale mount rest <<<"$entry"
  [ "$failed" -eq 0 ] || { cat "$work/$mount/stream.out" "$work/$mount/stream.err" >&2; }
done
[ "$failed" -eq 0 ] || { echo "stream_charset: a stream failed" >&2; exit 1; }
python3 - "$work" "${cases[@]}" <<'PY'
import json, re, sys
work, cases = sys.argv[1], sys.argv[2:]
status = json.load(open(f"{work}/status.json", encoding="utf-8"))["icestats"]["source"]
status = status if isinstance(status, list) else [status]
bad = []
for case in cases:
    locale, mount, name, description, *items = case.split("|")
    where = f"{mount} ({locale})"
    rec = open(f"{work}/{mount}/rec", "rb").read()
    titles = []
    for raw in re.findall(rb"StreamTitle='(.*?)';", rec):
        try:
            t = raw.decode("utf-8")
        except UnicodeDecodeError:
            bad.append(f"{where}: a title is not UTF-8: {raw!r}")
            continue
        if t and t not in titles:
            titles.append(t)
    if len(titles) < 2:
        bad.append(f"{where}: fewer than two titles in 12 s: {titles}")
    bad += [f"{where}: title {t!r} is no item's name" for t in titles if t not in items]
    headers = open(f"{work}/{mount}/headers", "rb").read().decode("utf-8", "replace").splitlines()
    for key, want in (("icy-name", name), ("icy-description", description)):
        got = [h.split(":", 1)[1].strip() for h in headers if h.lower().startswith(key + ":")]
        if got != [want]:
            bad.append(f"{where}: {key} {got} is not {want!r} in UTF-8")
    # A stock mount reads what the source sends as ISO-8859-1 for its status
    # page: the whole UTF-8 text must be there, byte for byte.
    source = [s for s in status if s.get("listenurl", "").endswith("/" + mount)]
    for key, want in (("server_name", name), ("server_description", description)):
        got = source[0].get(key, "") if source else ""
        try:
            whole = got.encode("latin-1").decode("utf-8") == want
        except (UnicodeEncodeError, UnicodeDecodeError):
            whole = False
        if not whole:
            bad.append(f"{where}: status-json {key} {got!r} is not the whole {want!r}")
    print(f"{where}: titles {titles}, name and description whole")
for b in bad:
    print("stream_charset:", b, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
