#!/usr/bin/env python3
"""Writes the laser, bench rotation and direction dialogs' pictures.

Strike displays (light grey (192, 192, 192) becomes the dialog face): strike-arrows-393.png
(the two 16 x 16 marks beside a receiver, black on white), receiver-3425.png (the blade
receiver's window) and receiver-501.png (the mast receiver's taller window). The direction keys
direction-forward-551.png and direction-reverse-550.png (black on the key grey). The bench
rotation picture on white: rotation-5488.png (a machine turning to face its slope; the set
direction screen shows the plane picture 5612 of the 3D-Lite dialogs). The slope glyphs of the slope texts, black on
the dialog face: slope-grade-20266.png, slope-neggrade-20617.png (a grade rising and falling
ahead), slope-cross-20267.png, slope-negcross-20618.png (a cross slope falling right and left) and
slope-level-20258.png."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE, BLACK, DARK, GREY, LIGHT = (255, 255, 255), (0, 0, 0), (40, 40, 40), (150, 150, 150), (192, 192, 192)
YELLOW, BROWN, RED = (230, 180, 0), (150, 100, 50), (200, 0, 0)


def canvas(w, h, colour):
    return [[colour] * w for _ in range(h)]


def rect(px, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(px), y1)):
        for x in range(max(0, x0), min(len(px[0]), x1)):
            px[y][x] = colour


def triangle_h(px, x_tip, x_base, cy, half, colour):
    """A triangle pointing left or right: tip at x_tip, base of height 2 * half at x_base."""
    step = 1 if x_base > x_tip else -1
    n = abs(x_base - x_tip)
    for i, x in enumerate(range(x_tip, x_base + step, step)):
        h = int(half * i / max(n, 1) + 0.5)
        rect(px, x, cy - h, x + 1, cy + h + 1, colour)


def triangle_v(px, cx, y_tip, y_base, half, colour):
    step = 1 if y_base > y_tip else -1
    n = abs(y_base - y_tip)
    for i, y in enumerate(range(y_tip, y_base + step, step)):
        h = int(half * i / max(n, 1) + 0.5)
        rect(px, cx - h, y, cx + h + 1, y + 1, colour)


def save(px, name):
    h, w = len(px), len(px[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(png)


# The marks: the left one points right at the receiver, the right one left.
arrows = canvas(32, 16, WHITE)
triangle_h(arrows, 15, 3, 8, 6, BLACK)
rect(arrows, 0, 7, 4, 10, BLACK)
triangle_h(arrows, 16, 28, 8, 6, BLACK)
rect(arrows, 28, 7, 32, 10, BLACK)
save(arrows, "strike-arrows-393.png")


def receiver(w, h, margin, name):
    px = canvas(w, h, LIGHT)
    rect(px, 0, 0, w, h, DARK)
    rect(px, 2, 2, w - 2, h - 2, YELLOW)
    # The detector window over the usable height, with a tick at its centre.
    rect(px, 5, margin, w - 5, h - margin, DARK)
    rect(px, 6, margin + 1, w - 6, h - margin - 1, (90, 90, 90))
    rect(px, 3, h // 2, w - 3, h // 2 + 1, BLACK)
    save(px, name)


receiver(28, 260, 2, "receiver-3425.png")
receiver(28, 330, 7, "receiver-501.png")

# The direction keys: a machine body with an arrow forwards (up) or backwards (down).
for name, up in (("direction-forward-551.png", True), ("direction-reverse-550.png", False)):
    px = canvas(24, 24, LIGHT)
    rect(px, 7, 9, 17, 15, BLACK)
    rect(px, 5, 8, 7, 16, BLACK)
    rect(px, 17, 8, 19, 16, BLACK)
    if up:
        triangle_v(px, 12, 0, 6, 5, BLACK)
    else:
        triangle_v(px, 12, 23, 17, 5, BLACK)
    save(px, name)


def machine_on_slope(name, cross):
    px = canvas(110, 112, WHITE)
    # The ground, falling away from the machine.
    for x in range(110):
        top = 70 + x // 4
        rect(px, x, top, x + 1, 112, BROWN)
        rect(px, x, top, x + 1, top + 2, DARK)
    # The machine from above its cab: tracks, body and the arm to the work.
    rect(px, 30, 40, 36, 68, DARK)
    rect(px, 56, 40, 62, 68, DARK)
    rect(px, 36, 44, 56, 64, YELLOW)
    rect(px, 44, 20, 48, 44, GREY)
    # The turn and the direction to face.
    triangle_h(px, 90, 78, 30, 6, RED)
    rect(px, 70, 29, 78, 32, RED)
    triangle_v(px, 46, 4, 14, 6, RED)
    if cross:
        triangle_h(px, 14, 24, 54, 5, RED)
        rect(px, 24, 53, 29, 56, RED)
    save(px, name)


machine_on_slope("rotation-5488.png", False)


def glyph(name, draw):
    px = canvas(14, 14, LIGHT)
    draw(px)
    save(px, name)


glyph("slope-grade-20266.png", lambda px: (triangle_v(px, 7, 1, 7, 5, BLACK), rect(px, 6, 7, 9, 13, BLACK)))
glyph("slope-neggrade-20617.png", lambda px: (triangle_v(px, 7, 12, 6, 5, BLACK), rect(px, 6, 1, 9, 7, BLACK)))
glyph("slope-cross-20267.png", lambda px: (triangle_h(px, 12, 6, 7, 5, BLACK), rect(px, 1, 6, 7, 9, BLACK)))
glyph("slope-negcross-20618.png", lambda px: (triangle_h(px, 1, 7, 7, 5, BLACK), rect(px, 7, 6, 13, 9, BLACK)))
glyph("slope-level-20258.png", lambda px: rect(px, 1, 6, 13, 9, BLACK))
