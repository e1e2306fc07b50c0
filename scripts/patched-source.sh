#!/bin/bash
# The Debian sources of a library with our fixes applied: the patches in
# scripts/patches/PACKAGE/ (each says what it mends), in name order, on a
# copy of what scripts/debian-source.sh unpacked. A package without patches
# is its unpacked sources as they are.
#
# Usage: scripts/patched-source.sh PACKAGE CACHE-DIR
#          prints the folder of the sources, made once per set of patches
#        scripts/patched-source.sh --hash PACKAGE
#          prints what names the set of patches (for a build's recipe)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
patches_of() { ls "$here/scripts/patches/$1"/*.patch 2>/dev/null || true; }
hash_of() {
  local list; list=$(patches_of "$1")
  if [ -z "$list" ]; then echo none; else cat $list | sha256sum | cut -c1-16; fi
}
if [ "${1:-}" = "--hash" ]; then
  [ $# -eq 2 ] || { echo "usage: patched-source.sh --hash PACKAGE" >&2; exit 2; }
  hash_of "$2"; exit 0
fi
[ $# -eq 2 ] || { echo "usage: patched-source.sh PACKAGE CACHE-DIR" >&2; exit 2; }
package="$1"
src=$("$here/scripts/debian-source.sh" "$package" "$2")
hash=$(hash_of "$package")
if [ "$hash" = none ]; then echo "$src"; exit 0; fi

patched="$2/$package/patched-$hash"
if [ -f "$patched/.patched" ]; then echo "$patched"; exit 0; fi
rm -rf "$2/$package"/patched-*
cp -a "$src" "$patched"
for p in $(patches_of "$package"); do
  if ! patch -p1 -s -d "$patched" <"$p" >"$2/$package/patch.log" 2>&1; then
    echo "patched-source: $(basename "$p") does not apply to $package (see $2/$package/patch.log)" >&2
    rm -rf "$patched"
    exit 1
  fi
done
touch "$patched/.patched"
echo "$patched"
