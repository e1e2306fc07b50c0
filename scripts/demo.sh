#!/bin/bash
# The main job: builds the plug-in and the stand-in host, shows what the
# plug-in reports, and renders a demo rotation into out/demo/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" >/dev/null
scripts/wine-server.sh start
trap 'scripts/wine-server.sh stop' EXIT
scripts/wine-run.sh build/win32/standin-host.exe info build/win32/sembrolinator.dll
if [ -x scripts/demo-render.sh ]; then
  scripts/demo-render.sh build/win32
fi
