#!/bin/bash
# Makes seeds for the decoder fuzz targets with Debian's encoders: short
# real files of several kinds for each decoder (mono to 6 channels, 8 to
# 96 kHz, VBR and CBR, tags and pictures), kept small so that the fuzzer
# mutates them quickly. One folder per target: OUT/flac_fuzz and so on.
#
# Usage: scripts/make-fuzz-seeds.sh OUT-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: make-fuzz-seeds.sh OUT-DIR" >&2; exit 2; }
for tool in sox flac lame oggenc opusenc python3; do
  command -v "$tool" >/dev/null || { echo "make-fuzz-seeds: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done
mkdir -p "$1"
out="$(cd "$1" && pwd)"
work=$(mktemp -d)
# The encoders warn about the chunks sox writes: their words are shown only
# when one fails.
exec 3>&2 2>"$work.log"
trap 'status=$?; [ $status -eq 0 ] || cat "$work.log" >&3; rm -rf "$work" "$work.log"' EXIT
cd "$work"
rm -rf "$out/flac_fuzz" "$out/vorbis_fuzz" "$out/opus_fuzz" "$out/mp3_fuzz"
mkdir -p "$out/flac_fuzz" "$out/vorbis_fuzz" "$out/opus_fuzz" "$out/mp3_fuzz"

# A 2x2 PNG for the cover pictures.
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\xff\x00\x00" * 2 for _ in range(2))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open("cover.png", "wb").write(png)
PY

# signal NAME RATE CHANNELS SECONDS: a chord with noise, each channel its own.
signal() {
  local tones=()
  for ((c = 0; c < $3; ++c)); do tones+=(sine $((220 + 170 * c))); done
  sox -n -r "$2" -c "$3" -b 16 "$1.wav" synth "$4" "${tones[@]}" gain -8 2>/dev/null
}

# FLAC: 8 to 96 kHz, 1 to 6 channels, 16 and 24 bits, tags, a picture, Ogg
# FLAC, the encoder's padding once (8 KB of nothing the fuzzer would mutate).
signal f8m 8000 1 0.3;     flac -s -f -o "$out/flac_fuzz/8k-mono-padded.flac" f8m.wav
signal f44s 44100 2 0.1;   flac -s -f --no-padding -T TITLE=Seed -T ARTIST=Maker -o "$out/flac_fuzz/44k-tags.flac" f44s.wav
flac -s -f --no-padding --picture=cover.png -o "$out/flac_fuzz/44k-picture.flac" f44s.wav
flac -s -f --no-padding --ogg -o "$out/flac_fuzz/44k.oga" f44s.wav
signal f48x6 48000 6 0.05; flac -s -f --no-padding --channel-map=none -o "$out/flac_fuzz/48k-6ch.flac" f48x6.wav
sox f44s.wav -r 96000 -b 24 -t wavpcm f96.wav trim 0 0.05
flac -s -f --no-padding -8 -o "$out/flac_fuzz/96k-24bit.flac" f96.wav
signal f22x3 22050 3 0.1;  flac -s -f --no-padding --channel-map=none --blocksize=576 -o "$out/flac_fuzz/22k-3ch-small-blocks.flac" f22x3.wav

# Ogg Vorbis: quality (VBR) and managed bitrate (CBR), 8 to 96 kHz, 1 to 6
# channels, comments, a picture comment, a chained file.
signal v8m 8000 1 0.5;     oggenc -Q -q 0 -o "$out/vorbis_fuzz/8k-mono.ogg" v8m.wav
signal v44s 44100 2 0.3;   oggenc -Q -q 5 -t Seed -a Maker -o "$out/vorbis_fuzz/44k-tags.ogg" v44s.wav
oggenc -Q --managed -b 128 -o "$out/vorbis_fuzz/44k-cbr.ogg" v44s.wav
oggenc -Q -q 2 -c "METADATA_BLOCK_PICTURE=$(python3 -c '
import base64, struct
png = open("cover.png", "rb").read()
mime = b"image/png"
block = struct.pack(">II", 3, len(mime)) + mime + struct.pack(">IIIIII", 0, 2, 2, 24, 0, len(png)) + png
print(base64.b64encode(block).decode())')" -o "$out/vorbis_fuzz/44k-picture.ogg" v44s.wav
signal v48x6 48000 6 0.2;  oggenc -Q -q 4 -o "$out/vorbis_fuzz/48k-6ch.ogg" v48x6.wav
sox v44s.wav -r 96000 v96.wav; oggenc -Q -q 3 -o "$out/vorbis_fuzz/96k.ogg" v96.wav
oggenc -Q -q 1 -o low.ogg v8m.wav; cat "$out/vorbis_fuzz/44k-cbr.ogg" low.ogg >"$out/vorbis_fuzz/chained.ogg"
python3 "$here/tests/media/damage_vorbis.py" codebook "$out/vorbis_fuzz/48k-6ch.ogg" "$out/vorbis_fuzz/overfull-book.ogg"
cat "$out/vorbis_fuzz/chained.ogg" "$out/vorbis_fuzz/8k-mono.ogg" >three.ogg
python3 "$here/tests/media/damage_vorbis.py" sync three.ogg "$out/vorbis_fuzz/broken-third-link.ogg" 2

# Ogg Opus: VBR, CBR and hard CBR, input rates 8 to 96 kHz, 1 to 6 channels
# (the surround mapping), tags and a picture.
signal o8m 8000 1 0.5;     opusenc --quiet --bitrate 12 "o8m.wav" "$out/opus_fuzz/8k-mono.opus"
signal o44s 44100 2 0.3;   opusenc --quiet --title Seed --artist Maker o44s.wav "$out/opus_fuzz/44k-tags.opus"
opusenc --quiet --cvbr --bitrate 64 o44s.wav "$out/opus_fuzz/44k-cbr.opus"
opusenc --quiet --hard-cbr --bitrate 32 --framesize 60 o44s.wav "$out/opus_fuzz/44k-hard-cbr-60ms.opus"
opusenc --quiet --picture cover.png o44s.wav "$out/opus_fuzz/44k-picture.opus"
signal o48x6 48000 6 0.2;  opusenc --quiet o48x6.wav "$out/opus_fuzz/48k-6ch.opus"
sox o44s.wav -r 96000 o96.wav; opusenc --quiet --framesize 2.5 o96.wav "$out/opus_fuzz/96k-2.5ms.opus"

# MP3: CBR and VBR, 8 to 48 kHz (MPEG 2.5, 2 and 1), mono and stereo, ID3v1
# and ID3v2 tags, a picture, a Xing header and none.
signal m8m 8000 1 0.5;     lame --quiet -b 16 m8m.wav "$out/mp3_fuzz/8k-mono-cbr.mp3"
signal m22s 22050 2 0.4;   lame --quiet -V 4 m22s.wav "$out/mp3_fuzz/22k-vbr.mp3"
signal m44s 44100 2 0.3;   lame --quiet -b 128 --tt Seed --ta Maker --add-id3v2 m44s.wav "$out/mp3_fuzz/44k-id3v2.mp3"
lame --quiet -b 96 --id3v1-only --tt Seed m44s.wav "$out/mp3_fuzz/44k-id3v1.mp3"
lame --quiet -V 2 --ti cover.png m44s.wav "$out/mp3_fuzz/44k-vbr-picture.mp3"
lame --quiet -b 64 -t m44s.wav "$out/mp3_fuzz/44k-no-xing.mp3"
signal m48m 48000 1 0.3;   lame --quiet --abr 80 m48m.wav "$out/mp3_fuzz/48k-mono-abr.mp3"
echo "$out"
