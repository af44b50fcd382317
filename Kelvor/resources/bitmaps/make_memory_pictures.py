#!/usr/bin/env python3
"""Writes the memories dialogs' pictures on white (the mask colour): memory-slope-4145.png,
-4146.png and -4147.png (a bucket on a rising, level and falling grade), memory-dual-5291.png (a
dug plane with its grade and cross-slope directions) and the soft-key arrows memory-up-20549.png
and memory-down-20550.png."""
import struct
import zlib

WHITE, DARK, GREY, BROWN, YELLOW = (255, 255, 255), (40, 40, 40), (150, 150, 150), (150, 100, 50), (230, 180, 0)


def canvas(w, h):
    return [[WHITE] * w for _ in range(h)]


def rect(px, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(px), y1)):
        for x in range(max(0, x0), min(len(px[0]), x1)):
            px[y][x] = colour


def ground(px, rise):
    # The ground under a line from the left edge to the right edge, rising by `rise` pixels.
    h, w = len(px), len(px[0])
    for x in range(w):
        top = int(h * 0.6 - rise * (x / (w - 1) - 0.5))
        rect(px, x, top, x + 1, h, BROWN)
        rect(px, x, top, x + 1, top + 2, DARK)


def bucket(px, x, y):
    rect(px, x, y, x + 22, y + 14, YELLOW)
    rect(px, x, y, x + 22, y + 2, DARK)
    rect(px, x + 20, y, x + 22, y + 14, DARK)
    rect(px, x + 8, y - 24, x + 12, y, GREY)  # the stick


def arrow(px, cx, tip, base, colour):
    step = 1 if base > tip else -1
    for i, y in enumerate(range(tip, base, step)):
        half = min(i // 2, 7)
        rect(px, cx - half, y, cx + half + 1, y + 1, colour)
    shaft = base + step * 8
    rect(px, cx - 2, min(base, shaft), cx + 3, max(base, shaft), colour)


def write(name, px):
    h, w = len(px), len(px[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as out:
        out.write(png)


for picture, rise in ((4145, 30), (4146, 0), (4147, -30)):
    px = canvas(96, 80)
    ground(px, rise)
    bucket(px, 37, 26)
    write(f"memory-slope-{picture}.png", px)

px = canvas(96, 80)
for y in range(30, 70):
    shift = (y - 30) // 2
    rect(px, 14 + shift, y, 74 + shift, y + 1, BROWN)
rect(px, 14, 30, 74, 32, DARK)
arrow(px, 44, 4, 24, DARK)        # grade direction: ahead
for x in range(76, 92):            # cross direction: to the side
    rect(px, x, 49, x + 1, 53, DARK)
for i in range(8):
    rect(px, 92 - i, 51 - i, 93 - i, 52 + i, DARK)
write("memory-dual-5291.png", px)

for picture, name, tip, base in ((20549, "up", 2, 14), (20550, "down", 21, 9)):
    px = canvas(24, 24)
    arrow(px, 12, tip, base, DARK)
    write(f"memory-{name}-{picture}.png", px)
