#!/bin/bash
# Makes short tagged files for the tests of titles from tags, with Debian's
# encoders: Vorbis comments in FLAC, Ogg FLAC and Ogg Vorbis, Opus tags, and
# files without tags. MP3 tags are built byte by byte in the tests.
#
# Usage: scripts/make-tagged-media.sh OUT-DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: make-tagged-media.sh OUT-DIR" >&2; exit 2; }
out="$1"
for tool in sox flac lame oggenc opusenc vorbiscomment; do
  command -v "$tool" >/dev/null || { echo "make-tagged-media: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done
mkdir -p "$out"
cd "$out"
sox -r 44100 -n -r 44100 -c 2 -b 16 tone.wav synth 0.5 sine 440 gain -6
# Tags are given as UTF-8 bytes and kept as they are, whatever the locale.
cafe=$'Caf\xc3\xa9 Tacvba'
flac -s -f --no-utf8-convert -T "TITLE=Eres" -T "artist=$cafe" -o both.flac tone.wav
flac -s -f --ogg --no-utf8-convert -T "TITLE=Ogg Tune" -T "ARTIST=Ogg Band" -o both.oga tone.wav
flac -s -f -o untagged.flac tone.wav
oggenc -Q -q 3 -o both.ogg tone.wav
vorbiscomment -w -R -t "TITLE=$cafe Live" -t "ARTIST=Band" -t "ARTIST=Second Band" both.ogg
oggenc -Q -q 3 -o title-only.ogg tone.wav
vorbiscomment -w -R -t "TITLE=Only The Title" -t "ALBUM=Album" title-only.ogg
oggenc -Q -q 3 -o artist-only.ogg tone.wav
vorbiscomment -w -R -t "ARTIST=Just Band" artist-only.ogg
opusenc --quiet --title "Opus Tune" --artist "Opus Band" tone.wav both.opus
lame --quiet -b 128 --tt "Mp3 Tune" --ta "Mp3 Band" --add-id3v2 tone.wav lame-tagged.mp3
lame --quiet -b 128 -t tone.wav untagged.mp3
rm -f tone.wav
touch .made
