#!/bin/bash
# Installs what the build and the tests need on Debian 12, when missing.
set -euo pipefail

packages=(cmake make g++ g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 xvfb xauth
          clang-22 libclang-rt-22-dev googletest libgtest-dev libbenchmark-dev imagemagick
          librsvg2-bin sox python3 dpkg-dev
          # Building the libraries from their sources with our patches (scripts/mingw-libs.sh,
          # scripts/instrumented-libs.sh).
          autoconf automake libtool pkg-config patch
          # The decoders, encoders and Icecast client for the native tests and fuzzing.
          libmpg123-dev libflac-dev libvorbis-dev libopusfile-dev libopus-dev libogg-dev libmp3lame-dev libshout-dev
          # The resampler, and the WAV family's and AIFF's reader and writer.
          libsoxr-dev libsndfile1-dev
          # The encoders that make the demo's and the tests' compressed files.
          lame flac vorbis-tools opus-tools
          # The stream's peers: an Icecast server, and a client and a decoder that are not ours.
          icecast2 curl ffmpeg
          # A browser for the operator's page's test, driven headless through Selenium.
          chromium chromium-driver python3-selenium
          # A UTF-8-only locale for the tests of code page 65001 (made below).
          locales
          # pgrep and uptime, which a minimal root lacks.
          procps)

# Debian's source archive: the 32-bit builds take libraries that Debian ships
# no MinGW build of from their source packages (scripts/debian-source.sh).
# The address is the machine's own, so a mirror or a proxy works too: every
# Debian entry of its apt sources gets its deb-src twin.
src_list=/etc/apt/sources.list.d/sembro-deb-src.sources
debian_src_stanzas() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
    # deb822 stanzas signed with Debian's archive key.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /debian-archive-keyring/ && !/(^|\n)Enabled: *no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done
  if [ -f /etc/apt/sources.list ]; then
    # One-line entries: "deb [options] URI suite components".
    awk '$1 == "deb" {
           i = 2
           if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) { i++ }; i++ }
           if ($i ~ /debian/) { line = $0; sub(/^deb/, "deb-src", line); print line } }' /etc/apt/sources.list
  fi
}
has_deb_src() {
  grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources
}
if ! has_deb_src && { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; }; then
  s=""; [ "$(id -u)" -ne 0 ] && s=sudo
  stanzas=$(debian_src_stanzas)
  if [ -z "$stanzas" ]; then
    echo "setup: no Debian entry in the apt sources to take the source archive's address from" >&2
    exit 1
  fi
  if grep -q '^Types:' <<<"$stanzas"; then
    printf '%s\n' "$stanzas" | $s tee "$src_list" >/dev/null
  else
    printf '%s\n' "$stanzas" | $s tee "${src_list%.sources}.list" >/dev/null
  fi
  $s apt-get update -q | { grep --line-buffered -E '^(Get|Hit|Err):' || true; }
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# hi_IN.UTF-8: a locale whose language has no ANSI code page, so Wine runs
# with 65001 (UTF-8) under it.
utf8_only_locale=hi_IN.UTF-8
have_utf8_only_locale() { [ "$(LC_ALL=$utf8_only_locale locale charmap 2>/dev/null)" = UTF-8 ]; }
# chromedriver reaches the browser it drives as "localhost", which every
# installed Debian names in /etc/hosts; a root made by debootstrap has none.
have_localhost() { getent hosts localhost >/dev/null; }
[ ${#missing[@]} -eq 0 ] && have_utf8_only_locale && have_localhost && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    if [ ${#missing[@]} -eq 0 ]; then
      have_utf8_only_locale ||
        echo "setup: no root or sudo to make the locale $utf8_only_locale; the test of code page 65001 skips that half"
      have_localhost || echo "setup: no root or sudo to name localhost in /etc/hosts; the browser test will say so"
      exit 0
    fi
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  sudo=sudo
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo dpkg --add-architecture i386
  # apt's own progress, a line per package fetched, unpacked and set up.
  $sudo apt-get update -q | { grep --line-buffered -E '^(Get|Hit|Err):' || true; }
  # clang-22 comes with Debian 12's security updates, which a root made by
  # debootstrap leaves out of its sources.
  clang_candidate=$(apt-cache policy clang-22 2>/dev/null | awk '/Candidate:/ { print $2 }')
  if [[ " ${missing[*]} " == *" clang-22 "* ]] && { [ -z "$clang_candidate" ] || [ "$clang_candidate" = "(none)" ]; }; then
    echo "setup: no apt source offers clang-22: it comes with Debian 12's security updates (suite bookworm-security);" \
      "add that suite of your Debian mirror to the apt sources, as a standard installation has it, and run this again" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" |
    { grep --line-buffered -E '^(Get:|Unpacking|Setting up|E:)' || true; }
  # Debian starts its own icecast2 on every interface with stock passwords;
  # the scripts start private servers on the loopback instead.
  if [[ " ${missing[*]} " == *" icecast2 "* ]] && [ -d /run/systemd/system ]; then
    $sudo systemctl disable --now icecast2 >/dev/null 2>&1 || true
  fi
fi
if ! have_utf8_only_locale; then
  echo "setup: making the locale $utf8_only_locale (package locales, /etc/locale.gen, locale-gen)"
  grep -q "^${utf8_only_locale%.UTF-8} UTF-8" /etc/locale.gen 2>/dev/null ||
    echo "${utf8_only_locale%.UTF-8} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen
fi
if ! have_localhost; then
  echo "setup: the name localhost does not resolve (no /etc/hosts line for it): adding 127.0.0.1 and ::1 for it"
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' | $sudo tee -a /etc/hosts >/dev/null
fi
