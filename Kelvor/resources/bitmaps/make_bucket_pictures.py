#!/usr/bin/env python3
"""Writes the bucket wizard's pictures (line drawings on the dialog grey), one per page that
shows one: the calibration warning (20502), the bucket dimensions G-H, G-I, G-J and width (283),
the bucket pin and link pin level (359), the tilt axis level (341), the bucket tips level (339),
the length J-K (353) and the left tip raised (338). Run it in this folder."""
import math
import struct
import zlib

W, H = 160, 120
GREY, BLACK, BLUE, RED, DARK = (192, 192, 192), (0, 0, 0), (0, 0, 160), (200, 0, 0), (96, 96, 96)

# 5x7 capitals for the point labels.
GLYPHS = {
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01110"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
}


class Picture:
    def __init__(self):
        self.pixels = [[GREY] * W for _ in range(H)]

    def dot(self, x, y, colour, size=1):
        for dy in range(size):
            for dx in range(size):
                px, py = int(round(x)) + dx - size // 2, int(round(y)) + dy - size // 2
                if 0 <= px < W and 0 <= py < H:
                    self.pixels[py][px] = colour

    def line(self, a, b, colour=BLACK, size=2, dashed=False):
        steps = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) + 1
        for i in range(steps + 1):
            if dashed and (i // 4) % 2:
                continue
            t = i / steps
            self.dot(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, colour, size)

    def polyline(self, points, colour=BLACK, size=2, closed=False):
        for a, b in zip(points, points[1:] + (points[:1] if closed else [])):
            self.line(a, b, colour, size)

    def circle(self, centre, radius, colour=BLACK, filled=False):
        for y in range(-radius, radius + 1):
            for x in range(-radius, radius + 1):
                d = math.hypot(x, y)
                if (filled and d <= radius) or abs(d - radius) < 0.7:
                    self.dot(centre[0] + x, centre[1] + y, colour)

    def text(self, x, y, letters, colour=BLUE):
        for n, letter in enumerate(letters):
            for row, bits in enumerate(GLYPHS[letter]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.dot(x + n * 7 + col, y + row, colour)

    def arrow(self, a, b, colour=RED):
        self.line(a, b, colour)
        angle = math.atan2(b[1] - a[1], b[0] - a[0])
        for side in (-0.5, 0.5):
            end = (b[0] - 8 * math.cos(angle + side), b[1] - 8 * math.sin(angle + side))
            self.line(b, end, colour)

    def save(self, name):
        raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in self.pixels)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + \
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
        open(name, "wb").write(png)


def rotate(points, centre, angle):
    c, s = math.cos(angle), math.sin(angle)
    return [(centre[0] + (x - centre[0]) * c - (y - centre[1]) * s, centre[1] + (x - centre[0]) * s + (y - centre[1]) * c)
            for (x, y) in points]


# Side view of the bucket about its pivot G: link pin H, back I and tip J.
G, HPIN = (70, 30), (98, 38)


def side_bucket(p, angle=0.0):
    shell = [(70, 30), (104, 42), (112, 72), (96, 98), (62, 104)]
    shell = rotate(shell, G, angle)
    p.polyline(shell, BLACK, 2)
    pins = rotate([G, HPIN], G, angle)
    p.line((40, 10), pins[0], DARK, 3)   # the stick
    p.line((60, 14), pins[1], DARK, 2)   # the link
    for pin in pins:
        p.circle((int(pin[0]), int(pin[1])), 3, BLACK, True)
    return shell, pins


# Front view of the bucket across its width, tilted by angle about the tilt axis.
def front_bucket(p, angle=0.0):
    centre = (80, 62)
    outline = [(30, 40), (130, 40), (124, 86), (36, 86)]
    outline = rotate(outline, centre, angle)
    p.polyline(outline, BLACK, 2, closed=True)
    p.line((80, 8), centre, DARK, 4)
    p.circle(centre, 4, BLACK, True)
    return outline, centre


def warning():
    p = Picture()
    p.polyline([(80, 14), (136, 106), (24, 106)], RED, 3, closed=True)
    for dy in range(3):
        p.text(76, 50 + dy * 0, "!", BLACK)
    p.line((80, 46), (80, 80), BLACK, 4)
    p.dot(80, 92, BLACK, 5)
    p.save("bucket-20502.png")


def dimensions():
    p = Picture()
    shell, (g, h) = side_bucket(p)
    i, j = shell[2], shell[4]
    p.line(g, h, BLUE, 1, dashed=True)
    p.line(g, i, BLUE, 1, dashed=True)
    p.line(g, j, BLUE, 1, dashed=True)
    p.text(g[0] - 14, g[1] - 4, "G")
    p.text(h[0] + 6, h[1] - 10, "H")
    p.text(i[0] + 6, i[1] - 3, "I")
    p.text(j[0] - 10, j[1] + 4, "J")
    p.arrow((120, 110), (150, 110), RED)
    p.text(140, 98, "W", RED)
    p.save("bucket-283.png")


def pins_level():
    p = Picture()
    angle = math.atan2(HPIN[1] - G[1], HPIN[0] - G[0])
    _, (g, h) = side_bucket(p, -angle)
    p.line((10, g[1]), (150, g[1]), RED, 1, dashed=True)
    p.text(g[0] - 14, g[1] - 12, "G")
    p.text(h[0] + 4, h[1] - 12, "H")
    p.save("bucket-359.png")


def tilt_axis_level():
    p = Picture()
    shell, (g, h) = side_bucket(p, -0.35)
    p.line((10, g[1]), (150, g[1]), RED, 1, dashed=True)
    p.text(g[0] - 14, g[1] - 12, "G")
    p.save("bucket-341.png")


def tips_level():
    p = Picture()
    outline, centre = front_bucket(p)
    p.line((10, outline[2][1] + 4), (150, outline[2][1] + 4), RED, 1, dashed=True)
    p.save("bucket-339.png")


def length_jk():
    p = Picture()
    shell, _ = side_bucket(p)
    j = shell[4]
    k = (shell[3][0] + 4, shell[3][1] - 30)
    p.circle((int(k[0]), int(k[1])), 3, BLUE, True)
    p.line(j, k, BLUE, 1, dashed=True)
    p.text(j[0] - 10, j[1] + 4, "J")
    p.text(k[0] + 6, k[1] - 3, "K")
    p.save("bucket-353.png")


def left_tip_raised():
    p = Picture()
    outline, _ = front_bucket(p, 0.3)
    p.line((10, 90), (150, 90), DARK, 1, dashed=True)
    left = outline[3]
    p.arrow((left[0] - 12, 104), (left[0] - 12, left[1] - 6), RED)
    p.save("bucket-338.png")


warning()
dimensions()
pins_level()
tilt_axis_level()
tips_level()
length_jk()
left_tip_raised()
