#!/usr/bin/env python3
"""Writes the run screen's bitmaps into Kelvor/resources/pictures/ and their list pictures.qrc.

Every picture is drawn here from a few shapes in a unit square, so the set stays one readable
table: soft-key pictures are black on the key grey (192, 192, 192), which the key turns into its
own background and caption colour; the icon strip 394 (16 x 16 cells) is black on white, which
the status bar turns into its icon colours; the status windows' strips are drawn in colour on
white. Run it by hand after changing a picture and check in what it writes; the build only
embeds the files.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Kelvor", "resources")
FOLDER = "pictures"

GREY = (192, 192, 192)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREEN = (0, 128, 0)
RED = (255, 0, 0)


class Canvas:
    def __init__(self, width, height, background):
        self.w, self.h = width, height
        self.px = [[background] * width for _ in range(height)]

    def polygon(self, points, colour):
        """Fills a polygon given in pixels (even-odd, sampled at pixel centres)."""
        for y in range(self.h):
            cy = y + 0.5
            xs = []
            for i, (x0, y0) in enumerate(points):
                x1, y1 = points[(i + 1) % len(points)]
                if (y0 <= cy < y1) or (y1 <= cy < y0):
                    xs.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(max(0, math.ceil(a - 0.5)), min(self.w, math.floor(b - 0.5) + 1)):
                    self.px[y][x] = colour

    def save(self, path):
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.px)
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


class Pen:
    """Draws shapes given in a unit square into a cell of a canvas."""

    def __init__(self, canvas, x, y, w, h, colour=BLACK, width=0.09):
        self.c, self.x, self.y, self.w, self.h = canvas, x, y, w, h
        self.colour, self.width = colour, width

    def at(self, u, v):
        return (self.x + u * self.w, self.y + v * self.h)

    def poly(self, *uv, colour=None):
        self.c.polygon([self.at(u, v) for u, v in uv], colour or self.colour)

    def line(self, u0, v0, u1, v1, width=None, colour=None):
        half = (width or self.width) * min(self.w, self.h) / 2
        (x0, y0), (x1, y1) = self.at(u0, v0), self.at(u1, v1)
        length = math.hypot(x1 - x0, y1 - y0) or 1
        nx, ny = -(y1 - y0) / length * half, (x1 - x0) / length * half
        ex, ey = (x1 - x0) / length * half, (y1 - y0) / length * half
        self.c.polygon([(x0 - ex + nx, y0 - ey + ny), (x1 + ex + nx, y1 + ey + ny),
                        (x1 + ex - nx, y1 + ey - ny), (x0 - ex - nx, y0 - ey - ny)], colour or self.colour)

    def path(self, *uv, width=None):
        for (u0, v0), (u1, v1) in zip(uv, uv[1:]):
            self.line(u0, v0, u1, v1, width)

    def disc(self, u, v, r, colour=None):
        n = 24
        self.poly(*[(u + r * math.cos(2 * math.pi * k / n), v + r * math.sin(2 * math.pi * k / n) * self.w / self.h)
                    for k in range(n)], colour=colour)

    def ring(self, u, v, r, start=0.0, end=360.0):
        n = 24
        pts = [(u + r * math.cos(math.radians(start + (end - start) * k / n)),
                v + r * math.sin(math.radians(start + (end - start) * k / n)) * self.w / self.h) for k in range(n + 1)]
        self.path(*pts)

    def arrow(self, u0, v0, u1, v1, head=0.3):
        """A line with its head at (u1, v1); head is the head's length as a share of the cell."""
        self.line(u0, v0, u1, v1)
        angle = math.atan2((v1 - v0) * self.h, (u1 - u0) * self.w)
        size = head * min(self.w, self.h)  # in pixels
        for side in (-1, 1):
            a = angle + math.pi + side * 0.6
            self.line(u1, v1, u1 + size * math.cos(a) / self.w, v1 + size * math.sin(a) / self.h)

    def double_arrow(self, u0, v0, u1, v1, head=0.3):
        self.arrow((u0 + u1) / 2, (v0 + v1) / 2, u1, v1, head)
        self.arrow((u0 + u1) / 2, (v0 + v1) / 2, u0, v0, head)


# --- the shapes, each drawn into a unit square -------------------------------------------------

def blade(p, u=0.5, v=0.7, wide=0.8):
    p.poly((u - wide / 2, v), (u + wide / 2, v), (u + wide / 2 - 0.08, v + 0.16), (u - wide / 2 + 0.08, v + 0.16))


def bucket(p, u=0.5, v=0.62):
    p.poly((u - 0.25, v - 0.12), (u + 0.25, v - 0.12), (u + 0.18, v + 0.18), (u - 0.1, v + 0.22), (u - 0.25, v + 0.05))


def drum(p, u=0.5, v=0.65):
    p.ring(u, v, 0.2)


def tool(kind):
    return {"blade": blade, "bucket": bucket, "drum": drum}[kind]


def focus(kind, side):
    def draw(p):
        tool(kind)(p)
        u = {"left": 0.15, "centre": 0.5, "right": 0.85}[side]
        p.arrow(u, 0.1, u, 0.5)
    return draw


def offset(kind, horizontal):
    def draw(p):
        tool(kind)(p, v=0.85 if horizontal else 0.75)
        if horizontal:
            # The key carries the guide line's name ("+DL") over the picture's left part, at its
            # middle height: the arrow keeps above it and the tool below.
            p.double_arrow(0.1, 0.12, 0.9, 0.12, head=0.2)
            p.line(0.5, 0.0, 0.5, 0.24)
        else:
            p.double_arrow(0.5, 0.02, 0.5, 0.62)
            p.line(0.3, 0.32, 0.7, 0.32, width=0.06)
    return draw


def lift(kind):
    def draw(p):
        p.double_arrow(0.5, 0.08, 0.5, 0.62)
        if kind == "layered":
            for v in (0.7, 0.8, 0.9):
                p.line(0.15, v, 0.85, v, width=0.05)
        elif kind == "perpendicular":
            p.line(0.1, 0.9, 0.9, 0.65)
            p.line(0.2, 0.55, 0.3, 0.86, width=0.05)
        else:
            p.line(0.1, 0.8, 0.9, 0.8)
    return draw


def direction(which):
    def draw(p):
        if which == "forward":
            p.arrow(0.5, 0.9, 0.5, 0.1)
        elif which == "reverse":
            p.arrow(0.5, 0.1, 0.5, 0.9)
        else:
            p.arrow(0.35, 0.6, 0.35, 0.1)
            p.arrow(0.65, 0.4, 0.65, 0.9)
    return draw


def laser(on):
    def draw(p):
        p.poly((0.42, 0.95), (0.58, 0.95), (0.55, 0.45), (0.45, 0.45))
        p.disc(0.5, 0.38, 0.1)
        if on:
            for u in (0.05, 0.95):
                p.line(0.5, 0.38, u, 0.3, width=0.05)
        else:
            p.line(0.15, 0.1, 0.85, 0.7, width=0.07)
    return draw


def reset_map(p):
    for k in range(4):
        p.line(0.15 + k * 0.23, 0.15, 0.15 + k * 0.23, 0.85, width=0.04)
        p.line(0.15, 0.15 + k * 0.23, 0.84, 0.15 + k * 0.23, width=0.04)
    p.line(0.2, 0.2, 0.8, 0.8)
    p.line(0.8, 0.2, 0.2, 0.8)


def recording(state):
    def draw(p):
        if state == "on":
            p.disc(0.5, 0.5, 0.3)
        elif state == "off":
            p.ring(0.5, 0.5, 0.3)
        else:  # automatic
            p.ring(0.5, 0.5, 0.3)
            p.poly((0.5, 0.28), (0.66, 0.68), (0.34, 0.68))
    return draw


def record_point(p):
    p.ring(0.5, 0.4, 0.2)
    p.poly((0.33, 0.5), (0.67, 0.5), (0.5, 0.95))


def proofing(on):
    def draw(p):
        p.path((0.15, 0.5), (0.4, 0.8), (0.85, 0.2))
        if not on:
            p.line(0.15, 0.15, 0.85, 0.85, width=0.06)
    return draw


def satellite(p):
    p.poly((0.4, 0.35), (0.6, 0.35), (0.6, 0.55), (0.4, 0.55))
    p.poly((0.05, 0.4), (0.35, 0.4), (0.35, 0.5), (0.05, 0.5))
    p.poly((0.65, 0.4), (0.95, 0.4), (0.95, 0.5), (0.65, 0.5))
    p.ring(0.5, 0.75, 0.15, 200, 340)


def station(p):
    p.poly((0.35, 0.15), (0.65, 0.15), (0.65, 0.4), (0.35, 0.4))
    p.path((0.5, 0.4), (0.2, 0.92))
    p.path((0.5, 0.4), (0.5, 0.92))
    p.path((0.5, 0.4), (0.8, 0.92))


def electric_mast(p):
    p.line(0.35, 0.05, 0.35, 0.8)
    blade(p, v=0.8, wide=0.6)
    p.path((0.75, 0.1), (0.6, 0.4), (0.78, 0.4), (0.62, 0.7))


def slope(sign, dual=False):
    def draw(p):
        if sign >= 0:
            p.line(0.1, 0.8, 0.9, 0.3)
        else:
            p.line(0.1, 0.3, 0.9, 0.8)
        if dual:
            p.line(0.1, 0.55, 0.5, 0.8)
    return draw


def target_slope(p):
    p.poly((0.1, 0.85), (0.9, 0.85), (0.9, 0.3))
    p.line(0.1, 0.2, 0.55, 0.2, width=0.05)


def depth(p):
    p.line(0.1, 0.85, 0.9, 0.85)
    p.arrow(0.5, 0.1, 0.5, 0.75)


def dual_slope(p):
    p.path((0.05, 0.3), (0.5, 0.8), (0.95, 0.55))


def excavator_slope(p):
    p.line(0.05, 0.35, 0.95, 0.8)
    p.arrow(0.5, 0.05, 0.5, 0.45)


def profile(p):
    p.path((0.05, 0.4), (0.3, 0.4), (0.45, 0.8), (0.7, 0.8), (0.95, 0.3))


def flip(p):
    profile(p)
    p.double_arrow(0.15, 0.12, 0.85, 0.12)


def touch_point(p):
    p.ring(0.5, 0.5, 0.3)
    p.disc(0.5, 0.5, 0.08)


def origin(p):
    p.ring(0.5, 0.5, 0.28)
    p.line(0.5, 0.05, 0.5, 0.95, width=0.05)
    p.line(0.05, 0.5, 0.95, 0.5, width=0.05)


def bench(side=None):
    def draw(p):
        p.line(0.05, 0.85, 0.95, 0.85)
        u = {None: 0.5, "left": 0.2, "right": 0.8}[side]
        p.arrow(u, 0.15, u, 0.75)
    return draw


def bench_rotation(p):
    p.ring(0.5, 0.55, 0.3, 200, 500)
    p.arrow(0.5 + 0.3 * math.cos(math.radians(480)), 0.55 + 0.3 * math.sin(math.radians(480)) * 1.0, 0.75, 0.35)
    p.line(0.1, 0.92, 0.9, 0.92, width=0.05)


def lift_elevation(p):
    p.line(0.3, 0.1, 0.3, 0.85)
    p.double_arrow(0.7, 0.1, 0.7, 0.85)
    p.line(0.1, 0.85, 0.9, 0.85, width=0.05)


def toggle(sign):
    def draw(p):
        slope(sign)(p)
        p.double_arrow(0.25, 0.12, 0.75, 0.12)
    return draw


def sensor_shape(p, source, u, v, r):
    """A guidance source's symbol centred at (u, v): cross slope, laser, sonic; none draws nothing."""
    if source == 1:
        p.line(u - r, v + r / 2, u + r, v - r / 2)
    elif source == 3:
        p.poly((u - r / 3, v + r), (u + r / 3, v + r), (u + r / 4, v - r / 3), (u - r / 4, v - r / 3))
        p.line(u - r, v - r / 2, u + r, v - r / 2, width=0.05)
    elif source == 4:
        p.ring(u, v + r / 2, r * 0.6, 200, 340)
        p.ring(u, v + r / 2, r, 210, 330)


def sensor_combo(left, right, linked=False):
    def draw(p):
        blade(p, v=0.78, wide=0.7)
        sensor_shape(p, left, 0.22, 0.38, 0.17)
        sensor_shape(p, right, 0.78, 0.38, 0.17)
        if linked:
            p.line(0.32, 0.38, 0.68, 0.38, width=0.05)
    return draw


# --- the icon strip of the status bar and the sensors key (16 x 16 cells) ---------------------

STRIP_394 = [
    slope(-1),                # 0 cross slope, falling
    lambda p: p.line(0.1, 0.55, 0.9, 0.55),  # 1 level
    slope(1),                 # 2 cross slope, rising
    satellite,                # 3 3D
    lambda p: None,           # 4
    laser(True),              # 5 laser
    lambda p: sensor_shape(p, 4, 0.5, 0.4, 0.4),  # 6 sonic
    bucket,                   # 7 bucket
    direction("forward"),     # 8 forward
    direction("reverse"),     # 9 reverse
    lambda p: None,           # 10
    bench(),                  # 11 bench mode 4
    slope(-1),                # 12 slope, negative
    slope(1),                 # 13 slope, positive
    laser(True),              # 14 laser catcher
    depth,                    # 15 bench mode 2
    lambda p: (p.ring(0.35, 0.5, 0.2), p.ring(0.65, 0.5, 0.2)),  # 16 linked
    slope(1, dual=True),      # 17 second slope, positive
    slope(-1, dual=True),     # 18 second slope, negative
]


def write_strip(name, cells, cell_w, cell_h, background, colours=None):
    canvas = Canvas(cell_w * len(cells), cell_h, background)
    for i, draw in enumerate(cells):
        colour = colours[i] if colours else BLACK
        draw(Pen(canvas, i * cell_w + 1, 1, cell_w - 2, cell_h - 2, colour, width=0.12))
    canvas.save(os.path.join(OUT, FOLDER, name))


# --- the soft-key pictures: (id, size, shape) ----------------------------------------------------

SMALL = (40, 28)   # control box type 2 (480 x 272) and the text keys' few pictures
LARGE = (64, 46)   # control box type 3 (800 x 480)


def pictures():
    rows = []

    def both(small_id, large_id, draw):
        rows.append((small_id, SMALL, draw))
        rows.append((large_id, LARGE, draw))

    # The excavator's keys: depth, dual slope, slope, profile, flip, touch point, laser, origin, bench.
    for small, large, draw in [(100, 109, depth), (101, 110, dual_slope), (102, 111, excavator_slope),
                               (103, 112, profile), (104, 113, flip), (105, 114, touch_point),
                               (106, 115, laser(True)), (107, 116, origin), (108, 117, bench())]:
        both(small, large, draw)
    both(144, 118, satellite)
    both(145, 130, station)
    both(146, 120, offset("blade", True))
    both(147, 119, offset("bucket", True))
    both(5576, 5577, offset("drum", True))
    both(148, 122, offset("blade", False))
    both(149, 121, offset("bucket", False))
    both(5578, 5579, offset("drum", False))
    both(150, 126, focus("blade", "left"))
    both(151, 123, focus("bucket", "left"))
    both(152, 128, focus("drum", "left"))
    both(153, 124, focus("bucket", "centre"))
    both(154, 127, focus("blade", "right"))
    both(155, 125, focus("bucket", "right"))
    both(156, 129, focus("drum", "right"))
    both(157, 131, direction("forward"))
    both(158, 133, direction("unknown"))
    both(159, 132, direction("reverse"))
    both(160, 134, laser(True))
    both(161, 135, laser(False))
    both(162, 138, reset_map)
    both(163, 137, recording("on"))
    both(164, 136, recording("off"))
    both(5673, 5672, recording("auto"))
    both(165, 139, record_point)
    both(169, 142, proofing(True))
    both(170, 143, proofing(False))
    both(5569, 5570, laser(True))
    both(5520, 5575, bench_rotation)
    both(5580, 5581, lift("perpendicular"))
    both(5582, 5583, lift("vertical"))
    both(5586, 5587, lift("layered"))
    both(5636, 5646, bench("left"))
    both(5637, 5647, bench("right"))
    both(5638, 5645, target_slope)
    both(5659, 5660, lift_elevation)
    both(5797, 5796, electric_mast)
    rows.append((5571, SMALL, toggle(1)))
    rows.append((5786, SMALL, toggle(-1)))
    rows.append((5572, LARGE, toggle(1)))
    rows.append((5787, LARGE, toggle(-1)))
    # Text keys: the toggle, the excavator's laser and flip keys carry a picture all the same.
    rows.append((20411, SMALL, toggle(1)))
    rows.append((4117, SMALL, laser(True)))
    rows.append((4118, SMALL, flip))
    # The wizards' keys: next (forward arrow), back (backward arrow) and the sensor tree's tick.
    rows.append((20215, SMALL, lambda p: p.arrow(0.25, 0.5, 0.75, 0.5)))
    rows.append((20216, SMALL, lambda p: p.arrow(0.75, 0.5, 0.25, 0.5)))
    rows.append((20281, SMALL, lambda p: p.path((0.3, 0.5), (0.45, 0.75), (0.72, 0.2))))
    # The profile editor's next point key.
    rows.append((20479, SMALL, lambda p: (p.arrow(0.15, 0.5, 0.65, 0.5), p.disc(0.85, 0.5, 0.08))))
    # The sensor combinations, by left and right source (none, cross slope, laser, sonic).
    sources = [0, 1, 3, 4]
    ids = [[None, (5527, 5528), (5531, 5532), (5535, 5536)],
           [(5525, 5526), None, (5539, 5540), (5543, 5544)],
           [(5529, 5530), (5537, 5538), (5547, 5548), (5651, 5652)],
           [(5533, 5534), (5541, 5542), (5653, 5654), (5655, 5656)]]
    for row, left in enumerate(sources):
        for column, right in enumerate(sources):
            if ids[row][column]:
                both(*ids[row][column], sensor_combo(left, right))
    both(5545, 5546, sensor_combo(3, 3, linked=True))
    # The vertical set-up key before a method is chosen (control box types 2 and 3), and the sign
    # key reversed (5800) and on the large screen (5801).
    rows.append((5523, LARGE, sensor_combo(0, 0)))
    rows.append((5800, SMALL, toggle(-1)))
    rows.append((5801, LARGE, toggle(1)))
    # The run screen's machine icon: the arrow of the direction of travel (22 x 22).
    rows.append((3422, (22, 22), direction("reverse")))
    rows.append((3423, (22, 22), direction("forward")))
    return rows


def main():
    os.makedirs(os.path.join(OUT, FOLDER), exist_ok=True)
    lines = ["# The run screen's bitmaps, written by tools/make_runscreen_pictures.py.",
             "bitmap 394 pictures/strip-394.png",
             "bitmap 5202 pictures/strip-5202.png",
             "bitmap 5243 pictures/strip-5243.png",
             "bitmap 20280 pictures/strip-20280.png"]
    write_strip("strip-394.png", STRIP_394, 16, 16, WHITE)
    # The feature icons of the left status window: two cells 15 x 28, three cells 32 x 28.
    write_strip("strip-5202.png", [lambda p: p.disc(0.5, 0.5, 0.35), lambda p: p.ring(0.5, 0.5, 0.35)],
                15, 28, WHITE, [GREEN, BLACK])
    write_strip("strip-5243.png", [bench(), bench("left"), bench("right")], 32, 28, WHITE, [RED, RED, RED])
    # The check boxes of the device lists and the wizard's sensor tree, each as a normal and a
    # selected cell: unchecked, checked, then the locked ones (filled grey, they cannot be
    # changed) unchecked and checked.
    def check_box(checked, locked=False):
        def draw(p):
            if locked:
                p.poly((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9), colour=GREY)
            p.path((0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9), (0.1, 0.1))
            if checked:
                p.path((0.25, 0.5), (0.45, 0.72), (0.78, 0.28))
        return draw
    write_strip("strip-20280.png", [check_box(c, l) for l in (False, True) for c in (False, True) for _ in range(2)],
                16, 16, WHITE)
    for pid, (w, h), draw in sorted(pictures(), key=lambda row: row[0]):
        canvas = Canvas(w, h, GREY)
        draw(Pen(canvas, 2, 2, w - 4, h - 4))
        name = "key-%d.png" % pid
        canvas.save(os.path.join(OUT, FOLDER, name))
        lines.append("bitmap %d pictures/%s" % (pid, name))
    with open(os.path.join(OUT, "pictures.qrc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
