#!/bin/bash
# The stream's faults against a private Icecast server: no server at the
# address, a wrong password and a mount another source holds end it at once
# with the reason and the project untouched; a server that goes away mid-stream is tried again
# until it is back while the rotation plays on; one that stops reading costs
# dropped audio, never a late block; with --no-reconnect the stream ends.
#
# Usage: stream_faults.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
top="$1" build="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/stream_env.sh"
fail() { echo "stream_faults: $*" >&2; exit 1; }
project="$work/tones.shpj"
python3 "$here/stream_check.py" media "$work/media"
run_host new-project "$project" --normal "$work/media/normal" --id "$work/media/ids" >/dev/null
before="$(sha256sum <"$project")"
port="$("$top/scripts/icecast-local.sh" start "$work/ice")"
url="http://127.0.0.1:$port/faults.mp3"

# Refused at the start: exit 1, the reason, nothing saved.
closed="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
echo not-this-one-9f3k >"$work/wrong.pw"
while IFS='|' read -r server password says; do
  status=0
  run_host stream "$project" --server "$server" --password-file "$password" --seconds 5 >"$work/out" 2>"$work/err" ||
    status=$?
  [ "$status" -eq 1 ] || fail "$server: exit code $status, wanted 1"
  grep -q -- "$says" "$work/err" || fail "$server: the message does not say '$says': $(cat "$work/err")"
  ! grep -q 9f3k "$work/err" || fail "the message shows the password: $(cat "$work/err")"
  [ "$(sha256sum <"$project")" = "$before" ] || fail "$server: the project was saved over"
done <<EOF2
http://127.0.0.1:$closed/faults.mp3|$work/ice/password|no server answers there
$url|$work/wrong.pw|HTTP/1.0 401
EOF2

# A mount another source holds: libshout says only "Login failed" for this
# and for a wrong password alike; the server's own answer tells them apart.
"$top/scripts/wine-run.sh" "$host" stream "$project" --server "$url" --password-file "$work/ice/password" --seconds 8 \
  --no-save >"$work/first.out" 2>"$work/first.err" &
stream_pid=$!
for _ in $(seq 50); do grep -q "on air" "$work/first.err" "$work/first.out" 2>/dev/null && break; sleep 0.1; done
status=0
run_host stream "$project" --server "$url" --password-file "$work/ice/password" --seconds 5 >"$work/out" 2>"$work/err" ||
  status=$?
[ "$status" -eq 1 ] || fail "a held mount: exit code $status, wanted 1"
grep -q -- "HTTP/1.[01] 403" "$work/err" || fail "a held mount: the message does not give the server's 403: $(cat "$work/err")"
wait "$stream_pid" || fail "the stream that held the mount failed: $(cat "$work/first.err")"
stream_pid=""

# The server goes away for a few seconds and comes back on the same port.
"$top/scripts/wine-run.sh" "$host" stream "$project" --server "$url" --password-file "$work/ice/password" --seconds 16 \
  --no-save >"$work/out" 2>"$work/err" &
stream_pid=$!  # the stand-in host itself: wine-run.sh and wine exec into it
sleep 6
"$top/scripts/icecast-local.sh" stop "$work/ice"
sleep 3
"$top/scripts/icecast-local.sh" restart "$work/ice" >/dev/null
status=0
wait "$stream_pid" || status=$?
stream_pid=""
[ "$status" -eq 0 ] || fail "the stream across an outage ended with $status: $(cat "$work/err")"
[ "$(grep -c 'the server went away' "$work/err")" -eq 1 ] || fail "the outage was not told once: $(cat "$work/err")"
grep -q 'back on air' "$work/err" || fail "the stream did not come back: $(cat "$work/err")"
grep -q '^streamed 00:16.000' "$work/out" || fail "the rotation did not play on: $(cat "$work/out")"
grep -q ' 1 outage(s)' "$work/out" || fail "the summary does not count the outage: $(cat "$work/out")"

# A server that stops reading: the network thread waits, the queue fills
# and drops audio, and the audio thread is never late for it.
"$top/scripts/wine-run.sh" "$host" stream "$project" --server "$url" --password-file "$work/ice/password" --seconds 22 \
  --bitrate 320 --no-save >"$work/out" 2>"$work/err" &
stream_pid=$!
sleep 4
kill -STOP "$(cat "$work/ice/pid")"
sleep 14
kill -CONT "$(cat "$work/ice/pid")"
status=0
wait "$stream_pid" || status=$?
stream_pid=""
[ "$status" -eq 0 ] || fail "a stalled server: exit code $status: $(cat "$work/err")"
[ "$(grep -c 'fall behind' "$work/err")" -eq 1 ] || fail "a stalled server was not told once: $(cat "$work/err")"
grep -Eq ' 0 late block\(s\), [1-9][0-9]* dropped block\(s\)' "$work/out" ||
  fail "a stalled server: wanted dropped blocks and none late: $(cat "$work/out")"

# With --no-reconnect the stream ends when the server goes away, and saves.
"$top/scripts/wine-run.sh" "$host" stream "$project" --server "$url" --password-file "$work/ice/password" --seconds 30 \
  --no-reconnect >"$work/out" 2>"$work/err" &
stream_pid=$!
sleep 5
"$top/scripts/icecast-local.sh" stop "$work/ice"
status=0
wait "$stream_pid" || status=$?
stream_pid=""
[ "$status" -eq 1 ] || fail "--no-reconnect: exit code $status, wanted 1"
grep -q -- '--no-reconnect ends the stream' "$work/err" || fail "--no-reconnect: $(cat "$work/err")"
[ "$(sha256sum <"$project")" != "$before" ] || fail "--no-reconnect: the rotation was not saved"
echo "stream_faults: refusals, an outage, a stalled server and --no-reconnect as they should be"
