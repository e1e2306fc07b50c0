#!/bin/bash
# The command reference's section of each host command (docs/host.md) names
# every option that the command's help lists, and every host option.
# Usage: readme_options.sh HOST-EXE
set -u
host="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
reference="$here/docs/host.md"
missing=0
# The text from "### NAME" (or a heading naming it among others) to the next heading.
section() { awk -v name="$1" '/^##/ { on = ($0 ~ "^### .*" name) } on' "$reference"; }
options() { "$here/scripts/wine-run.sh" "$host" help "$1" | awk '/^Options:/ {on = 1; next} /^$/ {on = 0} on' |
  grep -o '^  --[a-z-]*' | sed 's/^  //'; }
for command in info new-project show render gui torture stream; do
  text="$(section "$command")"
  [ -n "$text" ] || { echo "readme_options: no section for $command in docs/host.md" >&2; missing=1; continue; }
  for option in $(options "$command"); do
    grep -q -- "\`$option" <<<"$text" || { echo "readme_options: $command $option is not in its section of docs/host.md" >&2; missing=1; }
  done
done
host_text="$(awk '/^## Host options/ {on = 1; next} /^## / {on = 0} on' "$reference")"
for option in $("$here/scripts/wine-run.sh" "$host" --help | awk '/^Host options/ {on = 1; next} /^$/ {on = 0} on' |
  grep -o '^  --[a-z-]*' | sed 's/^  //'); do
  grep -q -- "\`$option" <<<"$host_text" || { echo "readme_options: host option $option is not in docs/host.md" >&2; missing=1; }
done
[ "$missing" -eq 0 ] && echo "readme_options: every option is in docs/host.md"
exit "$missing"
