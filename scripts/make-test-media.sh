#!/bin/bash
# Makes the compressed media the tests play, with Debian's encoders
# (scripts/setup.sh installs them): an album cut from one continuous signal
# into tracks of odd lengths, each as WAV, Wave64, AIFF, AIFF-C, FLAC, MP3,
# Ogg Vorbis and Ogg Opus, and the damaged files the host must pass over.
#
# Usage: scripts/make-test-media.sh OUT-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: make-test-media.sh OUT-DIR" >&2; exit 2; }
out="$1"
for tool in sox flac lame oggenc opusenc; do
  command -v "$tool" >/dev/null || { echo "make-test-media: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done
mkdir -p "$out"
cd "$out"

# The album: one signal, so every boundary between tracks is inside a wave.
# Track lengths in frames, none a multiple of any codec's frame.
lengths=(75007 101431 39997 114659)
total=0
for n in "${lengths[@]}"; do total=$((total + n)); done
sox -r 44100 -n -r 44100 -c 2 -b 16 album.wav synth "${total}s" sine 440 sine 1234 gain -6
start=0
for i in "${!lengths[@]}"; do
  t="track$((i + 1))"
  sox album.wav "$t.wav" trim "${start}s" "${lengths[$i]}s"
  start=$((start + lengths[$i]))
  flac -s -f -o "$t.flac" "$t.wav"
  lame --quiet -b 192 "$t.wav" "$t.mp3"
  oggenc -Q -q 5 -o "$t.ogg" "$t.wav"
  opusenc --quiet "$t.wav" "$t.opus"
  # The WAV family's long-recording container and the Mac-made ones.
  sox "$t.wav" "$t.w64"
  sox "$t.wav" "$t.aiff"
  sox "$t.wav" -t aifc "$t.aifc"
done

# Damaged and disguised files.
head -c $(( $(stat -c %s track2.mp3) / 2 )) track2.mp3 >truncated.mp3
# An ID3v2 tag of 3 MiB (synchsafe size 0x00C00000), then the audio.
{ printf 'ID3\x03\x00\x00\x01\x40\x00\x00'; head -c $((3 << 20)) /dev/zero; cat track1.mp3; } >bigtag.mp3
# A tag that claims 100 MiB in a file of a few kilobytes.
{ printf 'ID3\x03\x00\x00\x32\x00\x00\x00'; head -c 4000 track1.mp3; } >liartag.mp3
# FLAC frames whose checksums fail: bytes in the middle overwritten.
cp track2.flac badcrc.flac
size=$(stat -c %s badcrc.flac)
printf '\x55\xAA\x55\xAA\x55\xAA\x55\xAA\x55\xAA\x55\xAA\x55\xAA\x55\xAA' |
  dd of=badcrc.flac bs=1 seek=$((size / 2)) conv=notrunc status=none
# A chained Ogg file: a stereo stream at 44.1 kHz, then a mono one at 22.05 kHz.
sox track3.wav -r 22050 -c 1 low.wav
oggenc -Q -q 3 -o low.ogg low.wav
cat track1.ogg low.ogg >chained.ogg
cp track1.mp3 mp3-named.wav
cp track1.wav wav-named.flac
: >empty.mp3
head -c 5000 /dev/urandom >noise.mp3
# Longer than the host's read window, to be cut while it plays.
sox -r 44100 -n -r 44100 -c 2 -b 16 long.wav synth 20 sine 300 sine 500 gain -6
flac -s -f -o long.flac long.wav
lame --quiet -b 128 long.wav long.mp3
# Cut and lying copies of every format (scripts/make-damaged-media.py), from
# a tone with no silence in it, so that any silence they play is padding.
mkdir -p damaged
sox -r 44100 -n -r 44100 -c 2 -b 16 damaged/tone.wav synth 16 sine 300 sine 500 gain -6
flac -s -f -o damaged/tone.flac damaged/tone.wav
lame --quiet -b 128 damaged/tone.wav damaged/tone.mp3
oggenc -Q -q 3 -o damaged/tone.ogg damaged/tone.wav
opusenc --quiet damaged/tone.wav damaged/tone.opus
python3 "$here/scripts/make-damaged-media.py" damaged damaged/tone.{wav,flac,mp3,ogg,opus}
# Setup headers damaged in one byte, page checksums recomputed: a 6-channel
# file whose first codebook cannot be built (libvorbis once divided by zero
# on it), and three chained streams whose third does not parse (libvorbisfile
# once leaked the second's headers on it).
sox -n -r 48000 -c 6 -b 16 six.wav synth 3 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300 gain -6
oggenc -Q -q 4 -o six.ogg six.wav
python3 "$here/tests/media/damage_vorbis.py" codebook six.ogg overfull-book.ogg
cat track1.ogg low.ogg track3.ogg >three.ogg
python3 "$here/tests/media/damage_vorbis.py" sync three.ogg broken-third-link.ogg 2
rm -f low.wav low.ogg long.wav six.wav six.ogg three.ogg
touch .made
