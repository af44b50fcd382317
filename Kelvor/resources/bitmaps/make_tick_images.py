#!/usr/bin/env python3
"""Writes ticks-380.png: the set-up menu's four 16-pixel item images on white (the mask colour):
0 and 1 an empty box (operators do not get the item), 2 and 3 the box with a tick (they do)."""
import struct
import zlib

W, H = 64, 16
WHITE, GREY, GREEN = (255, 255, 255), (96, 96, 96), (0, 150, 0)
pixels = [[WHITE] * W for _ in range(H)]

def box(x0):
    for i in range(2, 14):
        for (x, y) in ((x0 + i, 2), (x0 + i, 13), (x0 + 2, i), (x0 + 13, i)):
            pixels[y][x] = GREY

def tick(x0):
    path = [(4, 8), (5, 9), (6, 10), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7), (12, 6), (13, 5)]
    for (x, y) in path:
        for dy in (0, 1):
            pixels[y + dy - 1][x0 + x - 1] = GREEN

for image in range(4):
    box(image * 16)
    if image >= 2:
        tick(image * 16)

raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open("ticks-380.png", "wb").write(png)
