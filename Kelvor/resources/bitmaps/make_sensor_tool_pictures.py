#!/usr/bin/env python3
"""Writes the sensor and mast tools' pictures, line drawings on white (the mask colour):
- blade-on-ground-6015.png: a dozer blade seen from the side, held just off the ground, with
  the blade-on-ground sensor on the blade and the mainfall sensor on the machine;
- linked-lasers-5810.png: both sides of the blade on electric masts with laser receivers,
  linked, under the laser plane;
- linked-adjustment-5324.png: the blade from behind on its two masts, the right side raised
  relative to the left, with arrows up and down at the right.
Run it in this folder."""
import struct
import zlib

WHITE, BLACK, RED, GREY, YELLOW, BLUE = (255, 255, 255), (0, 0, 0), (200, 0, 0), (120, 120, 120), (230, 180, 0), (0, 0, 160)


class Picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[WHITE] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y][x] = colour

    def line(self, a, b, colour=BLACK, size=2, dashed=False):
        steps = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) + 1
        for i in range(steps + 1):
            if dashed and (i // 4) % 2:
                continue
            x = a[0] + (b[0] - a[0]) * i / steps
            y = a[1] + (b[1] - a[1]) * i / steps
            px, py = int(round(x)) - size // 2, int(round(y)) - size // 2
            self.rect(px, py, px + size, py + size, colour)

    def arrow(self, cx, tip, base, colour=BLACK, length=10):
        # A filled head from `tip` towards `base`, then a shaft `length` long.
        step = 1 if base > tip else -1
        for i, y in enumerate(range(tip, base, step)):
            half = min(i // 2, 5)
            self.rect(cx - half, y, cx + half + 1, y + 1, colour)
        shaft = base + step * length
        self.rect(cx - 1, min(base, shaft), cx + 2, max(base, shaft), colour)

    def save(self, name):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.pixels)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(name, "wb") as out:
            out.write(png)


def blade_on_ground():
    p = Picture(180, 140)
    p.line((4, 124), (176, 124), BLACK, 2)  # the ground
    for x in range(8, 176, 12):  # hatching under it
        p.line((x, 126), (x - 6, 134), GREY, 1)
    # The machine: track and body on the right.
    p.rect(92, 104, 172, 120, GREY)
    p.rect(96, 108, 168, 116, WHITE)
    p.rect(100, 70, 164, 104, BLACK)
    p.rect(104, 74, 160, 100, WHITE)
    p.rect(130, 40, 160, 70, BLACK)  # cab
    p.rect(134, 44, 156, 70, WHITE)
    # The mainfall sensor on the body.
    p.rect(112, 80, 126, 90, BLUE)
    # The blade held off the ground: its curved face, its back and the cutting edge.
    face = [(18, 106), (12, 92), (10, 76), (14, 62), (22, 52), (32, 46)]
    for a, b in zip(face, face[1:]):
        p.line(a, b, BLACK, 3)
    p.line((32, 46), (36, 50), BLACK, 3)
    p.line((36, 50), (36, 106), BLACK, 3)
    p.line((16, 106), (38, 106), BLACK, 4)
    # The push arm from the track frame and the lift cylinder from the body.
    p.line((36, 100), (96, 110), BLACK, 3)
    p.line((36, 66), (100, 78), GREY, 3)
    # The blade-on-ground sensor on the back of the blade.
    p.rect(38, 78, 52, 90, YELLOW)
    p.rect(38, 78, 52, 80, BLACK)
    # The small gap between the cutting edge and the ground, marked up and down.
    p.arrow(27, 108, 114, RED, 1)
    p.arrow(27, 122, 116, RED, 1)
    p.save("blade-on-ground-6015.png")


def mast(p, x, bottom, extension, receiver=YELLOW):
    # Outer tube from the blade up, inner tube out by `extension`, receiver on top.
    p.rect(x - 4, bottom - 30, x + 4, bottom, GREY)
    p.rect(x - 2, bottom - 30 - extension, x + 2, bottom - 30, BLACK)
    top = bottom - 30 - extension
    p.rect(x - 8, top - 8, x + 8, top, receiver)
    p.rect(x - 8, top - 8, x + 8, top - 6, BLACK)
    return top - 4


def linked_lasers():
    p = Picture(200, 60)
    p.rect(0, 6, 200, 8, RED)  # the laser plane
    p.rect(40, 46, 160, 50, BLACK)  # the blade from behind
    left = mast(p, 48, 46, 0)
    right = mast(p, 152, 46, 0)
    p.line((56, left), (144, right), BLUE, 1, dashed=True)  # the link between the two sides
    p.line((0, 56), (200, 56), BLACK, 2)
    p.save("linked-lasers-5810.png")


def linked_adjustment():
    p = Picture(200, 110)
    p.rect(0, 6, 200, 8, RED)  # the laser plane
    # The blade from behind, its right end raised: the right mast stands lower out of its tube.
    p.line((40, 90), (160, 80), BLACK, 4)
    mast(p, 48, 89, 45)
    mast(p, 152, 80, 36)
    # The level the right end had before, dashed.
    p.line((110, 86), (160, 90), GREY, 1, dashed=True)
    p.arrow(182, 62, 74)
    p.arrow(182, 100, 88)
    p.line((0, 104), (200, 104), BLACK, 2)
    p.save("linked-adjustment-5324.png")


blade_on_ground()
linked_lasers()
linked_adjustment()
