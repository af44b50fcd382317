#!/usr/bin/env python3
"""Writes the GNSS dialogs' pictures on white (the mask colour): the accuracy diagrams (three
bars, the mode's one filled: gps-mode-*.png for the GNSS dialog, gps-limits-*.png for the mode
settings), the machine beside its antenna (gps-machine-*.png, with masts or without) and the
next-mode key's arrow (gps-next-485.png)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE, DARK, GREY, GREEN = (255, 255, 255), (40, 40, 40), (150, 150, 150), (0, 128, 0)


def png(name, w, h, draw):
    pixels = [[WHITE] * w for _ in range(h)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(h, y1)):
            for x in range(max(0, x0), min(w, x1)):
                pixels[y][x] = colour

    draw(rect)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def bars(mode, w, h):
    def draw(rect):
        width = w // 3 - 6
        for i in range(3):
            top = h - 4 - (i + 1) * (h - 8) // 3
            x = 3 + i * (w // 3)
            rect(x, top, x + width, h - 4, GREEN if i == mode else GREY)
            rect(x, top, x + width, top + 2, DARK)
    return draw


def machine(masts):
    def draw(rect):
        rect(10, 100, 100, 130, DARK)      # body
        rect(20, 130, 90, 140, GREY)       # tracks
        rect(2, 120, 16, 150, DARK)        # blade
        if masts:
            rect(6, 40, 10, 120, GREY)     # mast
        rect(0, 30, 16, 40, GREEN)         # antenna
    return draw


def arrow(rect):
    for i in range(12):
        rect(6 + i, 4 + i, 8 + i, 28 - i, DARK)
    rect(0, 13, 8, 19, DARK)


for mode in range(3):
    png("gps-mode-%d.png" % (428 + mode), 154, 62, bars(mode, 154, 62))
    png("gps-limits-%d.png" % (325 + mode), 36, 22, bars(mode, 36, 22))
png("gps-machine-472.png", 110, 156, machine(False))
png("gps-machine-486.png", 110, 156, machine(True))
png("gps-next-485.png", 24, 32, arrow)
