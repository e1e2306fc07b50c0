#!/bin/bash
# Builds the decoder libraries from the same Debian sources as the 32-bit
# Windows build (with the same patches), for this machine, compiled with
# the given sanitizer and fuzzer instrumentation: static libraries that the
# fuzz targets and sanitizer builds link in place of Debian's, so that the
# fuzzer's coverage and the sanitizers' checks reach into the decoders.
# Each library is built once per compiler, flags and set of patches.
#
# Usage: scripts/instrumented-libs.sh PREFIX CC FLAGS
#   e.g. scripts/instrumented-libs.sh build/fuzz/media-libs clang-22 \
#          "-fsanitize=fuzzer-no-link,address,undefined"
# Prints the prefix.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: instrumented-libs.sh PREFIX CC FLAGS" >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
cc="$2"
# The libraries shift signed values left and let predictions wrap on
# damaged input as a matter of course (libogg's bit reader, libFLAC's
# residuals), which every compiler does as meant: those two checks are left
# out, or nearly every file would report them. Any other report stops the
# program, as in our own code.
flags="-O1 -g -fno-omit-frame-pointer $3"
case "$3" in
  *undefined*) flags="$flags -fno-sanitize=shift-base,signed-integer-overflow -fno-sanitize-recover=all" ;;
esac
# The sanitizers' runtimes are linked by the programs; configure's own test
# programs need them too.
sanitizers=$(tr ' ' '\n' <<<"$3" | sed -n 's/^-fsanitize=//p' | tr ',' '\n' | grep -v '^fuzzer' | paste -sd, -)
link="${sanitizers:+-fsanitize=$sanitizers}"
sources="${SEMBRO_SOURCES:-$prefix/sources}"

lib() {
  local package="$1"; shift
  local recipe="$package $cc $flags $* patches=$("$here/scripts/patched-source.sh" --hash "$package")"
  local stamp="$prefix/stamps/$package"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then return 0; fi
  mkdir -p "$prefix/stamps" "$prefix/logs" "$sources"
  local src; src=$("$here/scripts/patched-source.sh" "$package" "$sources")
  local work="$prefix/work/$package" log="$prefix/logs/$package.log"
  rm -rf "$work"; mkdir -p "$work"
  echo "instrumented-libs: building $package (log: $log)" >&2
  [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi >"$log" 2>&1) || {
    echo "instrumented-libs: cannot prepare $package (autoreconf failed, see $log)" >&2; exit 1; }
  if ! (cd "$work" &&
        CC="$cc" CFLAGS="$flags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib $link" \
        PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
        "$src/configure" --prefix="$prefix" --libdir="$prefix/lib" --enable-static --disable-shared "$@" &&
        make -j2 && make install) >>"$log" 2>&1; then
    echo "instrumented-libs: building $package failed; the last lines of $log:" >&2
    tail -n 15 "$log" >&2
    exit 1
  fi
  rm -rf "$work"
  echo "$recipe" >"$stamp"
}

# Two lanes of two jobs each (configure runs on one core): the Ogg family,
# and Opus with mpg123; opusfile needs both.
ogg_lane() {
  lib libogg
  lib libvorbis --disable-docs --disable-examples --disable-oggtest
  lib flac --disable-programs --disable-examples --disable-cpplibs --disable-doxygen-docs \
    --disable-oggtest --with-ogg="$prefix"
}
other_lane() {
  lib opus --disable-doc --disable-extra-programs
  # The C synthesis, which the instrumentation sees, in place of the assembly.
  lib mpg123 --with-audio=dummy --with-default-audio=dummy --disable-modules --with-cpu=generic_fpu
}
mkdir -p "$sources"
# The sources are unpacked before the lanes start, so that no two unpack at once.
for p in libogg libvorbis flac opus mpg123 opusfile; do "$here/scripts/patched-source.sh" "$p" "$sources" >/dev/null; done
ogg_lane & ogg=$!
other_lane & other=$!
status=0
wait $ogg || status=1
wait $other || status=1
[ $status -eq 0 ] || exit 1
lib opusfile --disable-http --disable-doc --disable-examples
echo "$prefix"
