#!/usr/bin/env python3
"""Writes statusbar_icons.png: the status bar's test icon strip, ten 16x16 cells side by side.

Black is ink, white is background. Cell n has a one-pixel frame and n + 1 short vertical bars, so
that each icon can be told apart in a screenshot. Only the standard library is used.
"""
import struct
import zlib

WIDTH, HEIGHT, CELLS = 16, 16, 10


def pixel(x, y):
    cell, cx = divmod(x, WIDTH)
    if cx in (1, WIDTH - 2) and 1 <= y <= HEIGHT - 2 or y in (1, HEIGHT - 2) and 1 <= cx <= WIDTH - 2:
        return 0
    if 4 <= y <= HEIGHT - 5 and cx >= 3 and (cx - 3) % 2 == 0 and (cx - 3) // 2 <= cell:
        return 0
    return 255


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\x00" + bytes(pixel(x, y) for x in range(WIDTH * CELLS)) for y in range(HEIGHT))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH * CELLS, HEIGHT, 8, 0, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open(__file__.replace("make-statusbar-icons.py", "statusbar_icons.png"), "wb") as f:
    f.write(png)
