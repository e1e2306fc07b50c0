#!/bin/bash
# start: creates the build tree's Wine prefix if needed and keeps a wineserver
# running for it, so that each test starts fast. stop: ends that server only.
set -e
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build/win32/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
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
