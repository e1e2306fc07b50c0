#!/bin/bash
# Builds every library the 32-bit Windows programs link, in dependency
# order, into one cached prefix (scripts/mingw-build-library.sh builds each
# from its Debian source package). The win32 configure takes the prefix as
# SEMBRO_MINGW_LIBS; a second run finds every library built and returns.
#
# Usage: scripts/mingw-libs.sh
#   SEMBRO_LIBS  the prefix (default: build/mingw-libs)
# Prints the prefix.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${SEMBRO_LIBS:-$here/build/mingw-libs}"
export SEMBRO_LIBS="$prefix"
lib() { "$here/scripts/mingw-build-library.sh" "$@"; }

# Containers and decoders the stand-in host plays.
lib libogg
lib libvorbis --disable-docs --disable-examples --disable-oggtest
# Opus adds _FORTIFY_SOURCE, whose checks MinGW has only in a separate
# library; defining it as 0 keeps them out.
lib opus --disable-doc --disable-extra-programs CPPFLAGS=-D_FORTIFY_SOURCE=0
lib opusfile --disable-http --disable-doc --disable-examples
lib flac --disable-programs --disable-examples --disable-cpplibs --disable-doxygen-docs \
  --disable-oggtest --disable-stack-smash-protection --disable-fortify-source --with-ogg="$prefix"
lib mpg123 --with-audio=dummy --with-default-audio=dummy \
  --disable-modules
# Encoders and the Icecast client of the streaming output (libvorbis above
# brings libvorbisenc).
lib lame --disable-frontend --disable-gtktest --disable-analyzer-hooks
lib libshout --disable-theora --disable-speex --without-openssl --disable-examples --disable-tools
# Resampling, and the WAV family and AIFF read and written (CMake
# projects). libsndfile without its codec libraries: the decoders above
# read FLAC, Vorbis, Opus and MP3.
lib --cmake libsoxr -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF
lib --cmake libsndfile -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=OFF
echo "$prefix"
