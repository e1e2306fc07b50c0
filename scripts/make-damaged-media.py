#!/usr/bin/env python3
"""Makes cut and lying copies of encoded files, for the tests of how the host
plays a file whose data ends before its header says.

Usage: make-damaged-media.py OUT-DIR NAME.wav NAME.flac NAME.mp3 NAME.ogg NAME.opus

For every file: copies cut to 10, 50 and 90 percent of its bytes
(cutNN-NAME.ext). Then each format's length field at an extreme:
  lie-NAME.flac     STREAMINFO total samples 2^36-1
  lie-NAME.ogg/opus the last page's granule position 2^52, checksum recomputed
  lie-NAME.mp3      the Xing/Info frame count 0x7FFFFFFF
  lie-NAME.wav      RIFF and data chunk sizes 0xFFFFFFFF (a recorder's "unknown")
and at the other extreme:
  zero-NAME.flac    STREAMINFO total samples 0 (a streaming encoder's "unknown")
  zero-NAME.mp3     the Xing/Info frame count 0
and manifest.tsv: file, format, the seconds of data it really holds (the
original's length times the share kept, for a cut: an upper bound).
"""
import os
import struct
import sys
import wave


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_pages(data):
    at = 0
    while True:
        at = data.find(b"OggS", at)
        if at < 0 or at + 27 > len(data):
            return
        segments = data[at + 26]
        body = sum(data[at + 27:at + 27 + segments])
        yield at, 27 + segments + body
        at += 27 + segments + body


def lie_ogg(data, granule):
    at, length = list(ogg_pages(data))[-1]
    page = bytearray(data[at:at + length])
    page[6:14] = struct.pack("<Q", granule)
    page[22:26] = b"\0\0\0\0"
    page[22:26] = struct.pack("<I", ogg_crc(bytes(page)))
    return data[:at] + bytes(page) + data[at + length:]


def lie_flac(data):
    assert data[:4] == b"fLaC" and data[4] & 0x7F == 0, "STREAMINFO first"
    out = bytearray(data)
    out[21] = (out[21] & 0xF0) | 0x0F  # the top 4 of the 36 bits
    out[22:26] = b"\xFF\xFF\xFF\xFF"
    return bytes(out)


def zero_flac(data):
    out = bytearray(data)
    out[21] &= 0xF0
    out[22:26] = b"\0\0\0\0"
    return bytes(out)


def frames_mp3(data, count):
    for tag in (b"Xing", b"Info"):
        at = data.find(tag, 0, 4096)
        if at >= 0:
            flags = struct.unpack(">I", data[at + 4:at + 8])[0]
            assert flags & 1, "the tag counts frames"
            return data[:at + 8] + struct.pack(">I", count) + data[at + 12:]
    raise SystemExit("make-damaged-media: no Xing or Info tag in the MP3")


def lie_wav(data):
    out = bytearray(data)
    out[4:8] = b"\xFF\xFF\xFF\xFF"
    at = out.find(b"data", 12)
    out[at + 4:at + 8] = b"\xFF\xFF\xFF\xFF"
    return bytes(out)


LIARS = {".flac": lie_flac, ".mp3": lambda d: frames_mp3(d, 0x7FFFFFFF), ".ogg": lambda d: lie_ogg(d, 1 << 52),
         ".opus": lambda d: lie_ogg(d, 1 << 52), ".wav": lie_wav}
ZEROS = {".flac": zero_flac, ".mp3": lambda d: frames_mp3(d, 0)}


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    out, files = sys.argv[1], sys.argv[2:]
    wav = [f for f in files if f.endswith(".wav")][0]
    with wave.open(wav) as w:
        seconds = w.getnframes() / w.getframerate()
    rows = []
    for path in files:
        data = open(path, "rb").read()
        name = os.path.basename(path)
        ext = os.path.splitext(name)[1]
        for share in (10, 50, 90):
            cut = "cut%02d-%s" % (share, name)
            open(os.path.join(out, cut), "wb").write(data[:len(data) * share // 100])
            rows.append((cut, ext[1:], seconds * share / 100))
        lie = "lie-" + name
        open(os.path.join(out, lie), "wb").write(LIARS[ext](data))
        rows.append((lie, ext[1:], seconds))
        if ext in ZEROS:
            zero = "zero-" + name
            open(os.path.join(out, zero), "wb").write(ZEROS[ext](data))
            rows.append((zero, ext[1:], seconds))
    with open(os.path.join(out, "manifest.tsv"), "w") as m:
        for row in rows:
            m.write("%s\t%s\t%.3f\n" % row)


main()
