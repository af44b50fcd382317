#!/usr/bin/env python3
"""Writes next-arrow-20215.png: the soft key picture of a step forward, a black arrow pointing
right on white (the mask colour)."""
import struct
import zlib

W, H = 32, 24
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
pixels = [[WHITE] * W for _ in range(H)]
# The shaft.
for y in range(10, 14):
    for x in range(4, 18):
        pixels[y][x] = BLACK
# The head: a triangle from x 18 to 28.
for x in range(18, 29):
    half = (28 - x) * 10 // 10
    for y in range(12 - half, 12 + half):
        if 0 <= y < H:
            pixels[y][x] = BLACK

raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open("next-arrow-20215.png", "wb").write(png)
