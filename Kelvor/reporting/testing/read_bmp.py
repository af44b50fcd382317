#!/usr/bin/env python3
"""Reads a report bitmap file on its own (one bit a pixel, rows bottom up), checks its header
against the expected height, and writes the picture as a PNG for looking at.

    read_bmp.py REPORT.BMP <height, 0 for any> <out.png>
"""
import struct
import sys
import zlib


def main():
    path, height, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    data = open(path, "rb").read()
    assert data[:2] == b"BM", "no BM signature"
    size, _, offset, info, width, rows, planes, bits = struct.unpack_from("<IIIIiiHH", data, 2)
    row_bytes = ((width + 31) // 32) * 4
    assert offset == 62 and info == 40 and planes == 1 and bits == 1, (offset, info, planes, bits)
    assert height == 0 or rows == height, "height %d, expected %d" % (rows, height)
    assert size == len(data) == rows * row_bytes + 62, (size, len(data))
    assert data[54:62] == b"\xff\xff\xff\x00\x00\x00\x00\x00", "palette"
    # Top to bottom: the file's last row first. Bit set is black (colour 1).
    raw = bytearray()
    for y in range(rows):
        start = offset + (rows - 1 - y) * row_bytes
        raw.append(0)
        raw.extend(bytes(255 - b for b in data[start:start + (width + 7) // 8]))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, rows, 1, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    open(out, "wb").write(png)


if __name__ == "__main__":
    main()
