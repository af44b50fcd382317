#!/usr/bin/env python3
"""Writes the level and sloping planes dialog's machine pictures on white (the mask colour): a
plane seen from behind the machine, the mainfall arrow ahead and the machine on it, for
excavators (plane-excavator-5612.png), blade machines (plane-blade-5640.png) and machine type 24
(plane-grader-5639.png)."""
import struct
import zlib

WHITE, DARK, GREY, BROWN, YELLOW = (255, 255, 255), (40, 40, 40), (150, 150, 150), (150, 100, 50), (230, 180, 0)
W, H = 102, 40
SCALE = 2.4  # the picture fills its static on the 800 x 480 screen


def rect(px, x0, y0, x1, y1, colour):
    # Coordinates on the 102 x 46 layout, drawn at SCALE.
    x0, y0, x1, y1 = (round(v * SCALE) for v in (x0, y0, x1, y1))
    for y in range(max(0, y0), min(len(px), y1)):
        for x in range(max(0, x0), min(len(px[0]), x1)):
            px[y][x] = colour


def plane(px):
    # A trapezoid: narrow far edge, wide near edge.
    for y in range(14, H):
        inset = (H - y) // 2
        rect(px, 4 + inset, y, W - 4 - inset, y + 1, BROWN)
    rect(px, 20, 14, W - 20, 15, DARK)
    # The mainfall arrow, ahead of the machine.
    cx = W // 2
    rect(px, cx - 1, 4, cx + 2, 14, DARK)
    for i in range(5):
        rect(px, cx - i, 2 + i, cx + i + 1, 3 + i, DARK)


def excavator(px):
    rect(px, 38, 30, 64, 40, DARK)    # tracks
    rect(px, 42, 22, 60, 31, YELLOW)  # house
    rect(px, 49, 12, 53, 22, GREY)    # boom ahead


def blade(px):
    rect(px, 40, 26, 62, 40, YELLOW)  # body
    rect(px, 34, 20, 68, 24, DARK)    # blade ahead


def grader(px):
    rect(px, 46, 16, 56, 38, YELLOW)  # frame
    rect(px, 38, 26, 64, 29, DARK)    # blade under it
    rect(px, 44, 16, 58, 19, DARK)    # front axle


def write(name, px):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", len(px[0]), len(px), 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as out:
        out.write(png)


for picture, name, machine in ((5612, "excavator", excavator), (5640, "blade", blade), (5639, "grader", grader)):
    px = [[WHITE] * round(W * SCALE) for _ in range(round(H * SCALE))]
    plane(px)
    machine(px)
    write(f"plane-{name}-{picture}.png", px)
