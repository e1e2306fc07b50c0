#!/bin/bash
# Builds a library from its Debian source package for 32-bit Windows
# (i686 MinGW, static, with the project's SSE2 flags) into one prefix that
# the win32 build links from. A library is built once: a second call with
# the same options finds it in the prefix and returns at once; a change of
# its patches (scripts/patches/PACKAGE/) builds it again.
#
# Usage: scripts/mingw-build-library.sh [--cmake] PACKAGE [CONFIGURE-OPTION...]
#   --cmake      the package builds with CMake; the options are -D settings
#   SEMBRO_LIBS  the prefix (default: build/mingw-libs)
# Libraries that others depend on come first (libogg before libvorbis).
set -euo pipefail
usage="usage: mingw-build-library.sh [--cmake] PACKAGE [CONFIGURE-OPTION...]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool=configure
if [ "$1" = --cmake ]; then tool=cmake; shift; [ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }; fi
package="$1"; shift
prefix="${SEMBRO_LIBS:-$here/build/mingw-libs}"
host=i686-w64-mingw32
flags="-O2 -msse2 -mfpmath=sse -mstackrealign"
recipe="$package $flags $*"
[ "$tool" = configure ] || recipe="$package $tool $flags $*"
patches=$("$here/scripts/patched-source.sh" --hash "$package")
[ "$patches" = none ] || recipe="$recipe patches=$patches"
stamp="$prefix/stamps/$package"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then exit 0; fi

mkdir -p "$prefix/stamps" "$prefix/sources" "$prefix/logs"
src=$("$here/scripts/patched-source.sh" "$package" "$prefix/sources")
work="$prefix/work/$package"
rm -rf "$work"
mkdir -p "$work"
log="$prefix/logs/$package.log"
echo "mingw-build-library: building $package for $host (log: $log)" >&2
build_with_cmake() {
  cmake -S "$src" -B "$work" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=i686 \
    -DCMAKE_C_COMPILER=$host-gcc-posix -DCMAKE_CXX_COMPILER=$host-g++-posix -DCMAKE_RC_COMPILER=$host-windres \
    -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$host" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$flags -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="$flags -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF "$@" &&
  cmake --build "$work" -j"${SEMBRO_LIB_JOBS:-4}" && cmake --install "$work"
}
if [ "$tool" = cmake ]; then
  if ! build_with_cmake "$@" >"$log" 2>&1; then
    echo "mingw-build-library: building $package failed; the last lines of $log:" >&2
    tail -n 15 "$log" >&2
    exit 1
  fi
  rm -rf "$work"
  echo "$recipe" >"$stamp"
  exit 0
fi
# The package's own configure script, run out of its tree; packages that
# ship none are prepared with autoreconf.
[ -x "$src/configure" ] || (cd "$src" && autoreconf -fi >"$log" 2>&1) || {
  echo "mingw-build-library: cannot prepare $package (autoreconf failed, see $log)" >&2; exit 1; }
if ! (cd "$work" &&
      CFLAGS="$flags" CXXFLAGS="$flags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
      PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
      "$src/configure" --host=$host --prefix="$prefix" --enable-static --disable-shared "$@" &&
      make -j"${SEMBRO_LIB_JOBS:-4}" && make install) >>"$log" 2>&1; then
  echo "mingw-build-library: building $package failed; the last lines of $log:" >&2
  tail -n 15 "$log" >&2
  exit 1
fi
rm -rf "$work"
echo "$recipe" >"$stamp"
