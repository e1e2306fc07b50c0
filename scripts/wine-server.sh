#!/bin/bash
# start: creates the build tree's Wine prefix if needed and keeps a wineserver
# running for it, so that each test starts fast. stop: ends that server only.
# Windows need no display: without one the stand-in host makes its windows
# with Wine's null display driver (the stream's titles); the prefix's shared
# desktop is on the X display of the first start, when there is one.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
case "$1" in
  start)
    # Detached from our output: Wine's background services would otherwise
    # keep the caller's pipes open long after the tests end.
    wineserver -p </dev/null >/dev/null 2>&1 || true  # already running for this prefix
    wine wineboot -i </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
