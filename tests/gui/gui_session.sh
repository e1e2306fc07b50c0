#!/bin/bash
# A virtual display on which the build's Wine prefix runs its desktop.
# start DIR: Xvfb on a free display, then the prefix's wineserver and desktop
#   under that display; writes DIR/display and DIR/pid. The server must not
#   be running yet (its desktop would have no display): the tests start the
#   session before the other Wine tests.
# stop DIR: ends the prefix's wineserver and that Xvfb only.
# run DIR CMD...: runs CMD with that DISPLAY.
set -e
dir="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$here/scripts/wine-env.sh"
case "$1" in
  start)
    mkdir -p "$dir"
    # A server left by a run just before lingers a few seconds, with its
    # desktop off this display: let it end. One kept running by another use
    # of the build is left alone, and said.
    timeout 10 wineserver -w 2>/dev/null ||
      echo "gui_session: a Wine server still runs for $WINEPREFIX; its desktop may not be on this display" >&2
    for n in $(seq 91 160); do
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 &
      echo $! >"$dir/pid"
      for _ in $(seq 1 100); do
        if [ -e "/tmp/.X11-unix/X$n" ]; then
          echo ":$n" >"$dir/display"
          DISPLAY=":$n" "$here/scripts/wine-server.sh" start
          exit 0
        fi
        kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
        sleep 0.1
      done
      kill "$(cat "$dir/pid")" 2>/dev/null || true
    done
    echo "gui_session: no display could be started" >&2
    exit 1
    ;;
  stop)
    "$here/scripts/wine-server.sh" stop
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
