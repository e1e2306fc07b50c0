#!/bin/bash
# start DIR: runs Xvfb on a free display, writes DIR/display and DIR/pid.
# stop DIR: ends that Xvfb only. run DIR CMD...: runs CMD with that DISPLAY.
set -e
dir="$2"
case "$1" in
  start)
    mkdir -p "$dir"
    for n in $(seq 91 160); do
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
      echo $! >"$dir/pid"
      for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && { echo ":$n" >"$dir/display"; exit 0; }
        kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
        sleep 0.1
      done
      kill "$(cat "$dir/pid")" 2>/dev/null || true
    done
    echo "xvfb: no display could be started" >&2
    exit 1
    ;;
  stop)
    [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
    rm -f "$dir/pid" "$dir/display"
    ;;
  run)
    shift 2
    DISPLAY="$(cat "$dir/display")" exec "$@"
    ;;
  *)
    echo "usage: $0 start|stop|run DIR [CMD...]" >&2
    exit 2
    ;;
esac
