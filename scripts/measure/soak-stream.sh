#!/bin/bash
# The stream's soak: an hour (or S seconds) of the demo rotation on air to a
# private Icecast server, with a listener attached, the server restarted in
# the middle, and the stand-in host's memory sampled every 30 s. Prints the
# memory at the start, the end and its peak, and the stream's own summary
# (late and dropped blocks, the outage).
#
# usage: bash scripts/measure/soak-stream.sh [--seconds S] [--ogg]   (default 3600, mp3)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
seconds=3600 format=mp3
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift ;;
    --ogg) format=ogg ;;
    *) echo "usage: bash scripts/measure/soak-stream.sh [--seconds S] [--ogg]" >&2; exit 2 ;;
  esac
  shift
done
source scripts/win32-build.sh
use_win32_build soak-stream
source scripts/demo-media.sh
run() { scripts/wine-run.sh "$host" "$@"; }

work="$(mktemp -d)"
stream_pid="" listener_pid=""
cleanup() {
  for p in $stream_pid $listener_pid; do kill "$p" 2>/dev/null || true; done
  scripts/icecast-local.sh stop "$work/ice" || true
  rm -rf "$work"
}
trap cleanup EXIT
read_demo_media < <(run make-demo-media "$work/media")
run new-project "$work/soak.shpj" --normal "${normal[@]}" --id "${ids[@]}" --param IDint=1 >/dev/null
port="$(scripts/icecast-local.sh start "$work/ice")"
url="http://127.0.0.1:$port/soak.$format"

scripts/wine-run.sh "$host" stream "$work/soak.shpj" --server "$url" --password-file "$work/ice/password" --format "$format" \
  --seconds "$seconds" --no-save >"$work/stream.out" 2>"$work/stream.err" &
stream_pid=$!  # the stand-in host itself: wine-run.sh and wine exec into it
sleep 5
curl -s -o /dev/null "$url" &
listener_pid=$!

# Under Wine the stream runs on in a second process (started in its windows'
# own window station, with the same command line): the host's memory is the
# larger of the two.
rss() {
  local p best=0 kb
  for p in $stream_pid $(pgrep -f -- "stream $work/soak.shpj" || true); do
    kb=$(awk '/^VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
    [ "${kb:-0}" -gt "$best" ] && best=$kb
  done
  echo "$best"
}
first="" peak=0 last=0 restarted=0 began=$SECONDS
echo "soak: $seconds s of $format to $url; memory every 30 s (KiB)"
while kill -0 "$stream_pid" 2>/dev/null; do
  now=$(rss)
  [ -n "$now" ] && [ "$now" -gt 0 ] || { sleep 1; continue; }
  [ -z "$first" ] && [ $((SECONDS - began)) -ge 60 ] && first=$now  # after the start-up has settled
  [ "$now" -gt "$peak" ] && peak=$now
  last=$now
  if [ "$restarted" -eq 0 ] && [ $((SECONDS - began)) -ge $((seconds / 2)) ]; then
    echo "soak: restarting the server at $((SECONDS - began)) s"
    scripts/icecast-local.sh stop "$work/ice"
    sleep 5
    scripts/icecast-local.sh restart "$work/ice" >/dev/null
    kill "$listener_pid" 2>/dev/null || true
    curl -s -o /dev/null "$url" &
    listener_pid=$!
    restarted=1
  fi
  echo "soak: $((SECONDS - began)) s, $now KiB"
  sleep 30
done
status=0
wait "$stream_pid" || status=$?
stream_pid=""
cat "$work/stream.err" >&2
grep -E '^(streamed|summary)' "$work/stream.out"
echo "soak: memory after the first minute ${first:-?} KiB, at the end $last KiB, peak $peak KiB; exit code $status"
exit "$status"
