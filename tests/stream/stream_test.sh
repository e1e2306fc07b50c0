#!/bin/bash
# The stream end to end: a private Icecast server on the loopback, the real
# DLL streaming a project of short tone items through standin-host under
# Wine, and curl (not ours) recording 30 s with ICY metadata asked for;
# stream_check.py decodes the recording with ffmpeg and checks the titles
# against the play log. The server is stopped by its process id.
#
# With "tags" the items are tagged FLAC, MP3, Ogg Vorbis and Opus files and
# the stream runs with --titles tags.
#
# Usage: stream_test.sh SOURCE-DIR BUILD-DIR mp3|ogg [tags]
set -euo pipefail
top="$1" build="$2" format="$3" titles="${4:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/stream_env.sh"
win() { echo "Z:${1//\//\\}"; }

port="$("$top/scripts/icecast-local.sh" start "$work/ice")"
mount="/test.$format"
url="http://127.0.0.1:$port$mount"
if [ "$titles" = tags ]; then
  python3 "$here/stream_check.py" media-tagged "$work/media"
  title_options=(--titles tags)
else
  python3 "$here/stream_check.py" media "$work/media"
  title_options=()
fi
run_host new-project "$(win "$work/tones.shpj")" --normal "$(win "$work/media/normal")" \
  --id "$(win "$work/media/ids")" --param IDint=0.5 >/dev/null

"$top/scripts/wine-run.sh" "$host" stream "$(win "$work/tones.shpj")" --server "$url" --password-file "$(win "$work/ice/password")" \
  --format "$format" --seconds 40 --log "$(win "$work/play.log")" --name "stream test" "${title_options[@]}" >"$work/stream.out" \
  2>"$work/stream.err" &
stream_pid=$!  # the stand-in host itself: wine-run.sh and wine exec into it
for _ in $(seq 200); do
  grep -q '^on air' "$work/stream.out" 2>/dev/null && break
  kill -0 "$stream_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^on air' "$work/stream.out" || { echo "stream_test: the stream did not go on air:" >&2; cat "$work/stream.err" >&2; exit 1; }
sleep 4  # the server has some audio to start a new listener with
curl -s --max-time 30 -H 'Icy-MetaData: 1' -D "$work/headers" -o "$work/rec" "$url" || true
status=0
wait "$stream_pid" || status=$?
stream_pid=""
cat "$work/stream.out"
if [ "$status" -ne 0 ]; then
  echo "stream_test: the stream ended with exit code $status:" >&2
  cat "$work/stream.err" >&2
  exit 1
fi
grep -q ' 0 dropped block(s)' "$work/stream.out" || { echo "stream_test: the stream dropped audio" >&2; exit 1; }
python3 "$here/stream_check.py" check "$format" "$work/rec" "$work/headers" "$work/play.log" $titles
