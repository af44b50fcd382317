#!/usr/bin/env python3
"""Writes the preference dialogs' pictures into Kelvor/resources/bitmaps/.

The lightbar scale dialogs show a lightbar row beside each row's distance (416, 418 and 422 to
425, the nearest row first: the green centre light on grade, then the pairs further out in amber
and red) and
the cut, on-grade and fill signs beside the cut/fill texts (243 a red arrow down, 241 a green
bar, 240 a red arrow up). The beeper options dialog shows the beeper volume on its soft key:
a loudspeaker with one, two or three sound waves (20700 to 20702). Run it by hand after changing
a picture and check in what it writes; the build only embeds the files.
"""
import os

from make_runscreen_pictures import BLACK, GREEN, GREY, RED, WHITE, Canvas, Pen

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Kelvor", "resources", "bitmaps")
AMBER = (255, 176, 0)
ROW_IDS = (416, 418, 422, 423, 424, 425)


def lightbar_row(row):
    """Eleven lights in a row with the pair `row` places out from the centre on (the centre light
    alone for row 0): green on grade, amber near it, red further out; the others grey."""
    canvas = Canvas(36, 20, WHITE)
    canvas.polygon([(0, 3), (36, 3), (36, 17), (0, 17)], BLACK)
    for i in range(11):
        distance = abs(i - 5)
        colour = (GREEN if row == 0 else AMBER if row <= 2 else RED) if distance == row else GREY
        x = 2 + i * 3
        canvas.polygon([(x, 6), (x + 2, 6), (x + 2, 14), (x, 14)], colour)
    return canvas


def sign(kind):
    canvas = Canvas(18, 16, WHITE)
    p = Pen(canvas, 1, 1, 16, 14, RED, width=0.16)
    if kind == "cut":
        p.poly((0.35, 0.0), (0.65, 0.0), (0.65, 0.5), (0.95, 0.5), (0.5, 1.0), (0.05, 0.5), (0.35, 0.5))
    elif kind == "fill":
        p.poly((0.35, 1.0), (0.65, 1.0), (0.65, 0.5), (0.95, 0.5), (0.5, 0.0), (0.05, 0.5), (0.35, 0.5))
    else:
        p.poly((0.0, 0.35), (1.0, 0.35), (1.0, 0.65), (0.0, 0.65), colour=GREEN)
    return canvas


def volume(level):
    canvas = Canvas(40, 28, WHITE)
    p = Pen(canvas, 2, 2, 36, 24, BLACK, width=0.07)
    p.poly((0.05, 0.35), (0.2, 0.35), (0.4, 0.1), (0.4, 0.9), (0.2, 0.65), (0.05, 0.65))
    for wave in range(level):
        r = 0.16 + 0.14 * wave
        p.ring(0.42, 0.5, r, -50, 50)
    return canvas


def main():
    for row, pid in enumerate(ROW_IDS):
        lightbar_row(row).save(os.path.join(OUT, "lightbar-row-%d.png" % pid))
    for kind, pid in (("cut", 243), ("on-grade", 241), ("fill", 240)):
        sign(kind).save(os.path.join(OUT, "grade-%s-%d.png" % (kind, pid)))
    for level in (1, 2, 3):
        volume(level).save(os.path.join(OUT, "beeper-volume-%d.png" % (20699 + level)))


if __name__ == "__main__":
    main()
