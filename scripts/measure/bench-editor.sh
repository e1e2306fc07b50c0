#!/bin/bash
# Times the editor's commands at 10,000 and 100,000 items in the real dialog
# under Wine on a virtual display. Usage: scripts/measure/bench-editor.sh [build dir]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$here/build/win32}" && pwd)"
state="$build/bench-xvfb"
"$here/tests/gui/gui_session.sh" start "$state"
trap '"$here/tests/gui/gui_session.sh" stop "$state"' EXIT
"$here/tests/gui/gui_session.sh" run "$state" "$here/scripts/wine-run.sh" "$build/tests/gui/editor_bench.exe" \
  --dll "$build/sembrolinator.dll"
