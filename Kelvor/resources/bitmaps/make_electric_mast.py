#!/usr/bin/env python3
"""Writes electric-mast-5573.png: the electric mast dialog's picture on white (the mask colour):
a mast tube on its bracket with the receiver on top and arrows up and down beside it."""
import struct
import zlib

W, H = 110, 156
WHITE, DARK, GREY, YELLOW = (255, 255, 255), (40, 40, 40), (150, 150, 150), (230, 180, 0)
pixels = [[WHITE] * W for _ in range(H)]

def rect(x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixels[y][x] = colour

def arrow(cx, tip, base, colour):
    step = 1 if base > tip else -1
    for i, y in enumerate(range(tip, base, step)):
        half = min(i // 2, 9)
        rect(cx - half, y, cx + half + 1, y + 1, colour)
    shaft = base + step * 22
    rect(cx - 3, min(base, shaft), cx + 4, max(base, shaft), colour)

rect(38, 130, 72, 150, DARK)      # bracket
rect(48, 40, 62, 132, GREY)       # outer tube
rect(51, 20, 59, 42, DARK)        # inner tube
rect(40, 6, 70, 22, YELLOW)       # receiver
rect(40, 6, 70, 8, DARK)
arrow(20, 30, 50, DARK)
arrow(20, 126, 106, DARK)
arrow(90, 30, 50, DARK)
arrow(90, 126, 106, DARK)

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
with open(__file__.replace("make_electric_mast.py", "electric-mast-5573.png"), "wb") as out:
    out.write(png)
