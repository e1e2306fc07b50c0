#!/bin/bash
# The main job: builds the plug-in and the stand-in host, shows what the
# plug-in reports, and renders a demo rotation into out/demo/. A second run
# carries the rotation on; --fresh starts over.
#
# usage: bash scripts/demo.sh [--fresh]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
options=()
for a in "$@"; do
  case "$a" in
    --fresh) options+=(--fresh) ;;
    *) echo "usage: bash scripts/demo.sh [--fresh]" >&2; exit 2 ;;
  esac
done
source scripts/progress.sh
bash scripts/setup.sh
echo "== configuring the 32-bit build (the first time it builds the media libraries, about 2 min)"
ticking configure cmake --preset win32 >/dev/null
echo "== building the plug-in, the stand-in host and the tests"
build_steps build/win32
scripts/wine-server.sh start
trap 'scripts/wine-server.sh stop' EXIT
scripts/wine-run.sh build/win32/standin-host.exe info build/win32/sembrolinator.dll
bash scripts/demo-render.sh "${options[@]}" build/win32
