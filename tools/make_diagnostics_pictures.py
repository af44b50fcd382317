#!/usr/bin/env python3
"""Writes the arm lengths screens' pictures into Kelvor/resources/pictures/: an excavator arm with
its pin letters (A boom pin, B stick pin, G bucket pin, J bucket tip) and the measured distances
as red lines, 308 for a one-piece boom and 4129 for a variable-angle boom (with A-B). Run it by
hand after changing a picture and check in what it writes; the build only embeds the files.
"""
import os

from make_runscreen_pictures import BLACK, Canvas, OUT, Pen, RED, WHITE

W, H = 176, 160
GREY_BODY = (128, 128, 128)

# Stroke letters in a unit cell.
LETTERS = {
    "A": [((0.0, 1.0), (0.5, 0.0), (1.0, 1.0)), ((0.25, 0.55), (0.75, 0.55))],
    "B": [((0.0, 0.0), (0.0, 1.0)), ((0.0, 0.0), (0.6, 0.0), (0.85, 0.22), (0.6, 0.48), (0.0, 0.48)),
          ((0.6, 0.48), (0.95, 0.74), (0.6, 1.0), (0.0, 1.0))],
    "G": [((0.95, 0.15), (0.6, 0.0), (0.25, 0.05), (0.0, 0.4), (0.0, 0.65), (0.25, 0.95), (0.6, 1.0),
           (0.95, 0.85), (0.95, 0.55), (0.55, 0.55))],
    "J": [((0.3, 0.0), (0.95, 0.0)), ((0.7, 0.0), (0.7, 0.8), (0.45, 1.0), (0.15, 0.9), (0.0, 0.7))],
    "C": [((0.95, 0.15), (0.6, 0.0), (0.25, 0.05), (0.0, 0.4), (0.0, 0.65), (0.25, 0.95), (0.6, 1.0),
           (0.95, 0.85))],
    "D": [((0.0, 0.0), (0.0, 1.0), (0.55, 1.0), (0.9, 0.75), (0.95, 0.5), (0.9, 0.25), (0.55, 0.0), (0.0, 0.0))],
    "E": [((0.9, 0.0), (0.0, 0.0), (0.0, 1.0), (0.9, 1.0)), ((0.0, 0.5), (0.7, 0.5))],
    "F": [((0.9, 0.0), (0.0, 0.0), (0.0, 1.0)), ((0.0, 0.5), (0.7, 0.5))],
    "H": [((0.0, 0.0), (0.0, 1.0)), ((0.9, 0.0), (0.9, 1.0)), ((0.0, 0.5), (0.9, 0.5))],
    "L": [((0.0, 0.0), (0.0, 1.0), (0.85, 1.0))],
    "M": [((0.0, 1.0), (0.0, 0.0), (0.5, 0.6), (1.0, 0.0), (1.0, 1.0))],
}


def letter(p, ch, u, v, size=0.07):
    for stroke in LETTERS[ch]:
        p.path(*[(u + x * size, v + y * size * p.w / p.h) for x, y in stroke], width=0.018)


def arm(p, va_boom):
    a, b, g, j = (0.3, 0.62), (0.62, 0.16), (0.86, 0.6), (0.7, 0.86)
    # The machine body and tracks under the boom pin.
    p.poly((0.02, 0.55), (0.36, 0.55), (0.36, 0.78), (0.02, 0.78), colour=GREY_BODY)
    p.poly((0.0, 0.8), (0.4, 0.8), (0.36, 0.92), (0.04, 0.92), colour=BLACK)
    knee = (0.45, 0.3)
    p.path(a, knee, b, width=0.06) if va_boom else p.path(a, (0.5, 0.2), b, width=0.06)
    p.line(b[0], b[1], g[0], g[1], width=0.045)
    # The bucket: a curved shell from the bucket pin to the tip.
    p.path(g, (0.93, 0.72), (0.86, 0.84), j, (0.76, 0.7), g, width=0.03)
    for point in (a, b, g, j) + ((knee,) if va_boom else ()):
        p.disc(point[0], point[1], 0.022, colour=WHITE)
        p.ring(point[0], point[1], 0.022)
    p.line(a[0], a[1], g[0], g[1], width=0.012, colour=RED)
    p.line(b[0], b[1], j[0], j[1], width=0.012, colour=RED)
    if va_boom:
        p.line(a[0], a[1], b[0], b[1], width=0.012, colour=RED)
    letter(p, "A", 0.2, 0.46)
    letter(p, "B", 0.6, 0.02)
    letter(p, "G", 0.9, 0.48)
    letter(p, "J", 0.58, 0.88)


def main():
    folder = os.path.join(OUT, "pictures")
    for bitmap, va_boom in ((308, False), (4129, True)):
        canvas = Canvas(W, H, WHITE)
        arm(Pen(canvas, 0, 0, W, H, width=0.02), va_boom)
        canvas.save(os.path.join(folder, "arm-lengths-%d.png" % bitmap))


if __name__ == "__main__":
    main()
