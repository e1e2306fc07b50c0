#!/bin/bash
# Installs what the build and the tests need on Debian 12, when missing.
set -euo pipefail

packages=(cmake make g++ g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 xvfb xauth
          clang-22 libclang-rt-22-dev googletest libgtest-dev libbenchmark-dev imagemagick
          librsvg2-bin sox python3)

# Debian's source archive: scripts/bench.sh builds Google Benchmark from its
# Debian sources with MinGW, for which Debian ships no build.
src_list=/etc/apt/sources.list.d/sembro-deb-src.sources
if [ ! -f "$src_list" ] && { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; }; then
  s=""; [ "$(id -u)" -ne 0 ] && s=sudo
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
    $s tee "$src_list" >/dev/null
  $s apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
echo "setup: installing ${missing[*]}"
$sudo dpkg --add-architecture i386
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
