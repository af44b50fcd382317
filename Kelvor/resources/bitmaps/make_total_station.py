#!/usr/bin/env python3
"""Writes total-station-391.png: the total-station dialog's picture on white (the mask colour):
the instrument on its tripod, its telescope aimed at a target on a mast."""
import struct
import zlib

W, H = 110, 156
WHITE, DARK, GREY, YELLOW, RED = (255, 255, 255), (40, 40, 40), (150, 150, 150), (230, 180, 0), (200, 40, 40)
pixels = [[WHITE] * W for _ in range(H)]

def rect(x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixels[y][x] = colour

def leg(x0, y0, x1, y1, colour):
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i // steps
        y = y0 + (y1 - y0) * i // steps
        rect(x - 1, y, x + 2, y + 1, colour)

rect(28, 62, 52, 68, DARK)        # tribrach
rect(30, 36, 50, 62, YELLOW)      # instrument body
rect(30, 36, 50, 38, DARK)
rect(50, 44, 62, 50, DARK)        # telescope
leg(32, 68, 14, 150, GREY)        # tripod legs
leg(40, 68, 40, 150, GREY)
leg(48, 68, 66, 150, GREY)
rect(92, 40, 96, 150, GREY)       # target mast
rect(86, 28, 102, 42, RED)        # target
rect(88, 30, 100, 40, WHITE)
rect(91, 33, 97, 37, RED)

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
with open(__file__.replace("make_total_station.py", "total-station-391.png"), "wb") as out:
    out.write(png)
