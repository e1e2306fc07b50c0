#!/bin/bash
# How long the audio thread waits while the editor edits 100,000 items: the
# real DLL under Wine on a virtual display. Usage: scripts/measure/lockhold-wine.sh [build dir]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$here/build/win32}" && pwd)"
cmake --build "$build" -j 4 --target audio_wait_report >/dev/null
state="$build/lockhold-xvfb"
"$here/tests/gui/gui_session.sh" start "$state"
trap '"$here/tests/gui/gui_session.sh" stop "$state"' EXIT
"$here/tests/gui/gui_session.sh" run "$state" "$here/scripts/wine-run.sh" "$build/tests/lockhold/audio_wait_report.exe" \
  --dll "$build/sembrolinator.dll"
