#!/usr/bin/env python3
"""Writes the program's icons into Kelvor/resources/icons/ and their list icons.qrc.

Each icon is 32 x 32 pixels, drawn here from circles and polygons sampled at pixel centres, with
everything not drawn left transparent (the icon's mask): 53 the program's own icon (window
classes), and the three icons the flashing messages show beside their text: 1051 check the
hydraulics, 1052 check the gear, 1053 check the park brake. Run it by hand after changing an
icon and check in what it writes; the build only embeds the files.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Kelvor", "resources")
FOLDER = "icons"
SIZE = 32

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (255, 200, 0, 255)
RED = (210, 0, 0, 255)
BLUE = (0, 90, 210, 255)
GREY = (90, 90, 90, 255)


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def shape(self, inside, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(x + 0.5, y + 0.5):
                    self.px[y][x] = colour

    def circle(self, cx, cy, r, colour):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def ring(self, cx, cy, r0, r1, colour):
        self.shape(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, colour)

    def polygon(self, points, colour):
        def inside(px, py):
            crossings = 0
            for i, (x0, y0) in enumerate(points):
                x1, y1 = points[(i + 1) % len(points)]
                if (y0 <= py < y1) or (y1 <= py < y0):
                    if px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                        crossings += 1
            return crossings % 2 == 1
        self.shape(inside, colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour)

    def png(self):
        raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def program_icon():
    """A yellow machine blade over a black grade line."""
    c = Canvas()
    c.rect(1, 1, 31, 31, BLACK)
    c.rect(2, 2, 30, 30, YELLOW)
    c.polygon([(5, 8), (21, 8), (25, 20), (5, 20)], BLACK)
    c.polygon([(7, 10), (20, 10), (23, 18), (7, 18)], YELLOW)
    c.rect(4, 24, 28, 27, BLACK)
    return c


def hydraulics_icon():
    """A drop of oil."""
    c = Canvas()
    drop = [(16, 2)] + [(16 + 10 * math.sin(a), 19 + 10 * math.cos(a))
                        for a in [math.pi * (0.7 - 1.4 * i / 24) for i in range(25)]]
    c.polygon(drop, BLACK)
    c.circle(16, 19, 8.5, BLUE)
    c.polygon([(16, 5), (23, 15), (9, 15)], BLUE)
    c.circle(12.5, 20, 2, WHITE)
    return c


def gear_icon():
    """A gear wheel."""
    c = Canvas()
    teeth = []
    for i in range(8):
        a = 2 * math.pi * i / 8
        for da, r in ((-0.22, 11), (-0.14, 15), (0.14, 15), (0.22, 11)):
            teeth.append((16 + r * math.cos(a + da), 16 + r * math.sin(a + da)))
    c.polygon(teeth, GREY)
    c.circle(16, 16, 11, GREY)
    c.circle(16, 16, 4.5, (0, 0, 0, 0))
    return c


def park_brake_icon():
    """A P in a circle between the two arcs of a brake drum."""
    c = Canvas()
    c.ring(16, 16, 13, 15.5, RED)
    c.circle(16, 16, 10.5, RED)
    c.rect(12, 9, 15, 24, WHITE)
    c.ring(17, 13, 2, 4.5, WHITE)
    c.shape(lambda x, y: 15 <= x < 17.5 and (9 <= y < 11.5 or 14.5 <= y < 17), WHITE)
    c.shape(lambda x, y: x < 17 and (x - 17) ** 2 + (y - 13) ** 2 < 4, RED)
    return c


ICONS = [(53, "program", program_icon), (1051, "hydraulics", hydraulics_icon), (1052, "gear", gear_icon),
         (1053, "park-brake", park_brake_icon)]


def main():
    os.makedirs(os.path.join(OUT, FOLDER), exist_ok=True)
    lines = ["# The program's icons, written by tools/make_program_icons.py: do not edit by hand."]
    for ident, name, draw in ICONS:
        file_name = "%s/icon-%d-%s.png" % (FOLDER, ident, name)
        with open(os.path.join(OUT, file_name), "wb") as f:
            f.write(draw().png())
        lines.append("icon %d %s" % (ident, file_name))
    with open(os.path.join(OUT, "icons.qrc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
