#!/bin/bash
# Memory with a 3-hour MP3 and a 3-hour FLAC open together: makes the
# files once (build/long-media; a tone through Debian's encoders, the MP3s
# as 18 copies of a 10-minute stream without a frame-count header; the VBR
# one is scanned when it opens), then opens them in the 32-bit probe
# under Wine and natively, plays a minute from the start and half a minute
# from the middle of each, and prints the resident memory.
#
# usage: scripts/measure/measure-long-media.sh   (after cmake --build build/win32 and build/native)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
media="$top/build/long-media"
mkdir -p "$media"
for tool in sox lame flac; do
  command -v "$tool" >/dev/null || { echo "measure-long-media: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done
# Ten minutes of tones encoded once and repeated: a 3-hour MP3 in seconds.
three_hour_mp3() {  # name, what to say, lame's options...
  local name="$1" what="$2"; shift 2
  [ -s "$media/$name.mp3" ] && return 0
  echo "== making $what"
  sox -r 44100 -n -r 44100 -c 2 -b 16 -t wav - synth 600 sine 440 sine 660 gain -6 |
    lame --quiet "$@" -t - "$media/$name.ten-minutes.mp3"
  for _ in $(seq 18); do cat "$media/$name.ten-minutes.mp3"; done >"$media/$name.mp3.part"
  mv "$media/$name.mp3.part" "$media/$name.mp3"
  rm -f "$media/$name.ten-minutes.mp3"
}
three_hour_mp3 three-hours "a 3-hour MP3" -b 128
three_hour_mp3 three-hours-vbr "a 3-hour VBR MP3 without a frame-count header (opening it scans it)" -V 2
if [ ! -s "$media/three-hours.flac" ]; then
  echo "== making a 3-hour FLAC"
  sox -r 44100 -n -r 44100 -c 2 -b 16 -t wav - synth 10800 sine 440 sine 660 gain -6 |
    flac --silent --force -o "$media/three-hours.flac.part" -
  mv "$media/three-hours.flac.part" "$media/three-hours.flac"
fi
ls -l "$media"/three-hours.*

probe32="$top/build/win32/tests/media/media_memory_probe.exe"
probe64="$top/build/native/tests/media/media_memory_probe"
if [ -f "$probe32" ]; then
  echo "== 32-bit under Wine"
  "$top/scripts/wine-server.sh" start
  trap '"$top/scripts/wine-server.sh" stop' EXIT
  "$top/scripts/wine-run.sh" "$probe32" "Z:$media/three-hours.mp3" "Z:$media/three-hours.flac"
  echo "== 32-bit under Wine, the VBR MP3 with the FLAC"
  "$top/scripts/wine-run.sh" "$probe32" "Z:$media/three-hours-vbr.mp3" "Z:$media/three-hours.flac"
else
  echo "measure-long-media: $probe32 is missing (cmake --build build/win32 --target media_memory_probe)" >&2
fi
if [ -x "$probe64" ]; then
  echo "== native (ASan build: its own memory is counted too)"
  ASAN_OPTIONS=detect_leaks=0 "$probe64" "$media/three-hours.mp3" "$media/three-hours.flac"
fi
