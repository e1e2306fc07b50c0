#!/bin/bash
# A Wine prefix for running the stand-in host without a display: Wine's
# null display driver lets programs make windows that are never shown
# (the stream command keeps the plug-in's editor in one, for its titles).
# start: creates the prefix if needed and keeps its wineserver running;
# stop: ends that server only. Prints nothing; the prefix is
# WINEPREFIX if set, else build/win32/wineprefix-headless.
set -e
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build/win32/wineprefix-headless}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/.null-display" ]; then
      env -u DISPLAY wine wineboot -i </dev/null >/dev/null 2>&1 || true
      env -u DISPLAY wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.null-display"
    fi
    # Detached from our output, as in wine-server.sh: Wine's background
    # services would otherwise hold the caller's pipes open.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    env -u DISPLAY wine wineboot </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
