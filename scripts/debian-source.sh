#!/bin/bash
# Fetches a Debian source package once and unpacks it (Debian ships no MinGW
# builds of the libraries we link into the 32-bit programs). apt checks each
# file against the signed source index; we check them against the .dsc too,
# then unpack without the upstream signature some packages lack.
#
# Usage: scripts/debian-source.sh PACKAGE CACHE-DIR
# Prints the folder of the unpacked sources (CACHE-DIR/PACKAGE/src). A second
# call finds them there and fetches nothing.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: debian-source.sh PACKAGE CACHE-DIR" >&2; exit 2; }
package="$1"
cache="$2/$package"
if [ -f "$cache/src/.unpacked" ]; then echo "$cache/src"; exit 0; fi

rm -rf "$cache"
mkdir -p "$cache/download"
# Some packages name an upstream signature (.asc) that the archive lacks:
# apt then fails although every file the build needs has arrived, so its
# verdict is replaced by the check against the .dsc below.
(cd "$cache/download" && apt-get source --download-only "$package" >"$cache/fetch.log" 2>&1) || true
dsc=$(ls "$cache/download"/*.dsc 2>/dev/null | head -1)
if [ -z "$dsc" ]; then
  echo "debian-source: cannot fetch the sources of $package (see $cache/fetch.log; scripts/setup.sh adds the source archive)" >&2
  exit 1
fi

# The .dsc lists every file with its SHA-256 sum; only a missing upstream
# signature may be absent.
sums=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc" | awk '{print $1 "  " $3}' |
       while read -r sum name; do
         case "$name" in *.asc) [ -f "$cache/download/$name" ] || continue ;; esac
         echo "$sum  $name"
       done)
[ -n "$sums" ] || { echo "debian-source: $dsc lists no SHA-256 sums" >&2; exit 1; }
if ! (cd "$cache/download" && sha256sum --quiet -c - <<<"$sums" >"$cache/check.log" 2>&1); then
  echo "debian-source: the files of $package do not match the sums in $(basename "$dsc") (see $cache/check.log)" >&2
  exit 1
fi

if ! dpkg-source --no-check -x "$dsc" "$cache/src" >"$cache/unpack.log" 2>&1; then
  echo "debian-source: cannot unpack $(basename "$dsc") (see $cache/unpack.log)" >&2
  exit 1
fi
touch "$cache/src/.unpacked"
echo "$cache/src"
