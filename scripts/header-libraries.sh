#!/bin/bash
# The header-only libraries every build includes (native and 32-bit
# Windows alike): cpp-httplib's single header, from Debian's source package
# (Debian's -dev package holds a split header bound to its own shared
# library, which MinGW cannot link). A second run finds it and returns.
#
# Usage: scripts/header-libraries.sh PREFIX
# Prints PREFIX; the headers are in PREFIX/include.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: header-libraries.sh PREFIX" >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
if [ ! -f "$prefix/include/httplib.h" ]; then
  src=$("$here/scripts/debian-source.sh" cpp-httplib "$prefix/sources")
  mkdir -p "$prefix/include"
  cp "$src/httplib.h" "$prefix/include/httplib.h.part"
  mv "$prefix/include/httplib.h.part" "$prefix/include/httplib.h"
fi
echo "$prefix"
