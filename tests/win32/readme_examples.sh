#!/bin/bash
# The stand-in host examples of the README and then of the command reference
# (docs/host.md) run as written, in order, from the top of the checkout,
# and leave no file that git would see. Those that need a display or a
# sound device (gui, torture, sound-check) are only named.
# usage: readme_examples.sh SOURCE-DIR
set -u
top="$1"
cd "$top" || exit 1
untracked() { git status --porcelain --untracked-files=all | sort; }
before="$(untracked)"
rm -rf out/example
failed=0
ran=0
while IFS= read -r line; do
    command="${line%%#*}"
    command="${command%"${command##*[![:space:]]}"}"
    case "$command" in
        *" gui "* | *" torture "* | *" sound-check"*) echo "readme_examples: not run here: $command"; continue ;;
    esac
    if ! output="$(bash -c "$command" 2>&1 </dev/null)"; then
        echo "readme_examples: failed: $command" >&2
        echo "$output" | tail -5 >&2
        failed=1
    fi
    ran=$((ran + 1))
done < <(awk '/^```/ { inside = !inside; next } inside && /^(scripts\/standin-host|mkdir) / { print }' README.md docs/host.md)
after="$(untracked)"
if [ "$before" != "$after" ]; then
    echo "readme_examples: the examples left files git sees:" >&2
    diff <(echo "$before") <(echo "$after") >&2
    failed=1
fi
[ "$ran" -ge 8 ] || { echo "readme_examples: only $ran example(s) found" >&2; failed=1; }
[ "$failed" -eq 0 ] && echo "readme_examples: $ran example(s) ran as written"
exit "$failed"
