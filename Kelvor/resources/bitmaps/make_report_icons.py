#!/usr/bin/env python3
"""Writes report-icons-5487.png: the in-field report's 16-pixel line images on magenta (the mask
colour), two per icon number (the line's image, then the same for the selected line): 0 none,
1 grey square, 2 green square, 3 cyan square, 4 red square, 5 yellow square, 6 red cross, 7 green
tick, 8 the section sign, 9 empty white square. Run it in this folder."""
import struct
import zlib

W, H = 20 * 16, 16
MASK, BLACK, WHITE = (255, 0, 255), (0, 0, 0), (255, 255, 255)
GREY, GREEN, CYAN, RED, YELLOW = (128, 128, 128), (0, 176, 0), (0, 200, 200), (220, 0, 0), (240, 220, 0)
pixels = [[MASK] * W for _ in range(H)]

# The section sign, 7 x 12.
SECTION = ["0111110", "1100011", "1100000", "0111000", "1101110", "1100011",
           "1100011", "0111011", "0001110", "0000011", "1100011", "0111110"]


def put(x, y, colour):
    if 0 <= x < W and 0 <= y < H:
        pixels[y][x] = colour


def square(x0, fill):
    for y in range(2, 14):
        for x in range(2, 14):
            edge = x in (2, 13) or y in (2, 13)
            put(x0 + x, y, BLACK if edge else fill)


def cross(x0):
    for i in range(3, 13):
        for d in (0, 1):
            put(x0 + i + d, i, RED)
            put(x0 + 15 - i - d, i, RED)


def tick(x0):
    path = [(3, 8), (4, 9), (5, 10), (6, 11), (7, 10), (8, 9), (9, 8), (10, 7), (11, 6), (12, 5), (13, 4)]
    for (x, y) in path:
        for dy in (0, 1, 2):
            put(x0 + x, y + dy - 1, GREEN)


def section(x0):
    for row, bits in enumerate(SECTION):
        for col, bit in enumerate(bits):
            if bit == "1":
                put(x0 + 4 + col, 2 + row, BLACK)


def icon(number, x0):
    if number == 0:
        return
    if 1 <= number <= 5:
        square(x0, [GREY, GREEN, CYAN, RED, YELLOW][number - 1])
    elif number == 6:
        cross(x0)
    elif number == 7:
        tick(x0)
    elif number == 8:
        section(x0)
    else:
        square(x0, WHITE)


for number in range(10):
    for selected in (0, 1):
        icon(number, (2 * number + selected) * 16)

raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open("report-icons-5487.png", "wb").write(png)
