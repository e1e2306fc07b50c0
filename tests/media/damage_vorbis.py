#!/usr/bin/env python3
"""Damages the setup header of an Ogg Vorbis file in one byte and writes it
with its page checksums recomputed, so that only the decoder's own checks
stand between the damage and the audio.

  damage_vorbis.py codebook IN OUT [STREAM]
      One codeword length of the first unordered codebook becomes 1: the
      Huffman tree is overfull, the book cannot be built for decoding.
  damage_vorbis.py sync IN OUT [STREAM]
      The sync pattern of the first codebook is broken: the setup header
      does not parse.

STREAM picks the logical stream of a chained file (0 = the first).
"""
import struct
import sys


def crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else (r << 1)
        table.append(r & 0xFFFFFFFF)
    return table


TABLE = crc_table()


def ogg_crc(data):
    crc = 0
    for b in data:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ TABLE[((crc >> 24) & 0xFF) ^ b]
    return crc


def pages(data):
    """(offset, header length, body length) of each page."""
    at = 0
    while at < len(data):
        if data[at:at + 4] != b"OggS":
            sys.exit("damage_vorbis: no Ogg page at byte %d" % at)
        segments = data[at + 26]
        lacing = data[at + 27:at + 27 + segments]
        header = 27 + segments
        yield at, header, sum(lacing)
        at += header + sum(lacing)


def header_bytes(data, stream):
    """The bytes of the stream's first three packets and, for each, the
    byte of the file it sits in."""
    serials = []
    body, where = bytearray(), []
    for at, header, length in pages(data):
        serial = struct.unpack_from("<I", data, at + 14)[0]
        bos = data[at + 5] & 2
        if bos and serial not in serials:
            serials.append(serial)
        if len(serials) <= stream or serial != serials[stream]:
            continue
        start = at + header
        body += data[start:start + length]
        where += range(start, start + length)
        if len(body) > 1 << 20:
            break
    return bytes(body), where


class Bits:
    def __init__(self, data, byte):
        self.data, self.pos = data, byte * 8

    def read(self, n):
        v = 0
        for i in range(n):
            byte, bit = divmod(self.pos, 8)
            v |= ((self.data[byte] >> bit) & 1) << i
            self.pos += 1
        return v


def setup_start(packets):
    """The offset of the setup header (packet type 5) in the header bytes."""
    at = packets.find(b"\x05vorbis")
    if at < 0:
        sys.exit("damage_vorbis: no setup header")
    return at


def overfull_book(packets):
    """The byte offset and new value that make one codeword length 1."""
    bits = Bits(packets, setup_start(packets) + 7)
    books = bits.read(8) + 1
    for _ in range(books):
        if bits.read(24) != 0x564342:
            sys.exit("damage_vorbis: codebook sync lost")
        bits.read(16)  # dimensions
        entries = bits.read(24)
        ordered = bits.read(1)
        if ordered:
            sys.exit("damage_vorbis: an ordered codebook comes first")
        sparse = bits.read(1)
        for _ in range(entries):
            if sparse and not bits.read(1):
                continue
            field = bits.pos
            length = bits.read(5) + 1
            byte, bit = divmod(field, 8)
            if length > 1 and bit <= 3:  # the field sits in one byte
                old = packets[byte]
                return byte, old & ~(0x1F << bit) & 0xFF
        sys.exit("damage_vorbis: no codeword length to shorten in the first book")


def broken_sync(packets):
    byte = setup_start(packets) + 8  # "BCV", the first codebook's sync
    return byte, packets[byte] ^ 0x40


def damage(data, body_offset):
    """Recomputes the checksum of the page that holds the damaged byte."""
    for at, header, length in pages(data):
        if at <= body_offset < at + header + length:
            page = bytearray(data[at:at + header + length])
            page[22:26] = b"\0\0\0\0"
            struct.pack_into("<I", data, at + 22, ogg_crc(page))
            return
    sys.exit("damage_vorbis: the damaged byte is in no page")


def main(argv):
    if len(argv) not in (4, 5) or argv[1] not in ("codebook", "sync"):
        sys.exit(__doc__)
    kind, src, dst = argv[1:4]
    stream = int(argv[4]) if len(argv) == 5 else 0
    data = bytearray(open(src, "rb").read())
    packets, where = header_bytes(data, stream)
    byte, value = (overfull_book if kind == "codebook" else broken_sync)(packets)
    data[where[byte]] = value
    damage(data, where[byte])
    open(dst, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv)
