#!/bin/bash
# torture repeats: one seed run twice side by side on the virtual display
# gives the same checks in every section; without a display the editor
# round is skipped with a message, and the run still passes.
# Usage: torture_repeat.sh SESSION-DIR HOST-EXE DLL WORK-DIR
set -u
session="$1" host="$2" dll="$3" work="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "torture_repeat: $1" >&2; exit 1; }
seed=104

# Side by side, so that the two runs' timing differs as much as it can.
for run in 1 2; do
    "$here/tests/gui/gui_session.sh" run "$session" "$here/scripts/wine-run.sh" "$host" torture --seed $seed --quick \
        --plugin "$dll" >"run$run.txt" 2>&1 &
done
wait
for run in 1 2; do
    grep -q "^torture: seed $seed: [0-9]* passed, 0 failed" "run$run.txt" || { cat "run$run.txt"; fail "run $run failed"; }
    # The counts only: the times differ.
    grep -E "^torture: [a-z]+: [0-9]+ checks|^torture: seed $seed:" "run$run.txt" | sed -E 's/ \([0-9.]+ s\)$//' \
        >"checks$run.txt"
done
diff checks1.txt checks2.txt || fail "seed $seed gave different checks in two runs"
echo "torture_repeat: seed $seed twice: $(tail -1 checks1.txt | sed -E 's/^torture: seed [0-9]+: //')"

# The build tree's own prefix, as for the console tests, and no display.
env -u DISPLAY "$here/scripts/wine-run.sh" "$host" torture --seed $seed --quick --plugin "$dll" >nodisplay.txt 2>&1
code=$?
cat nodisplay.txt
[ "$code" -eq 0 ] || fail "without a display torture ended with exit code $code"
grep -q "^torture: seed $seed: [0-9]* passed, 0 failed" nodisplay.txt || fail "without a display a check failed"
if grep -q "^torture: editor: skipped: no display" nodisplay.txt; then
    echo "torture_repeat: fine (the editor round skipped without a display)"
else
    echo "torture_repeat: fine (this prefix reached a display anyway, so the editor round ran)"
fi
