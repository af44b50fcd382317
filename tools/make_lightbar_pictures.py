#!/usr/bin/env python3
"""Writes the lightbar connections dialog's pictures into Kelvor/resources/bitmaps/.

Each is a lightbar housing with its lights in the pattern the connection test lights: the left
(412) and right (415) upright lightbars and the top (414) lying one. Run it by hand after changing
a picture and check in what it writes; the build only embeds the files.
"""
import os

from make_runscreen_pictures import BLACK, GREEN, GREY, RED, WHITE, Canvas

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Kelvor", "resources", "bitmaps")
AMBER = (255, 176, 0)
LIGHTS = 9


def box(canvas, x0, y0, x1, y1, colour):
    canvas.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour)


def lightbar(upright, lit):
    """A housing with nine lights: red ones at one end, green in the middle, amber at the other;
    the lights whose index is in `lit` on, the others grey."""
    w, h = (26, 86) if upright else (86, 26)
    canvas = Canvas(w, h, WHITE)
    box(canvas, 1, 1, w - 1, h - 1, BLACK)
    for i in range(LIGHTS):
        colour = RED if i < 3 else GREEN if i < 6 else AMBER
        if i not in lit:
            colour = GREY
        a = 4 + i * 9
        if upright:
            box(canvas, 6, a, w - 6, a + 6, colour)
        else:
            box(canvas, a, 6, a + 6, h - 6, colour)
    return canvas


def main():
    for pid, upright, lit in ((412, True, {0, 1, 2}), (414, False, {3, 4, 5}), (415, True, {6, 7, 8})):
        lightbar(upright, lit).save(os.path.join(OUT, "lightbar-%d.png" % pid))


if __name__ == "__main__":
    main()
