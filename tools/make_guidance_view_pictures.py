#!/usr/bin/env python3
"""Writes the guidance-line view's soft-key pictures into Kavren/resources/design/.

Black on the key grey: play backward (5) is a triangle pointing left, play forward (10) one pointing right, and stop (40)
a square. Run it by hand after changing a picture and check in what it writes; the build only
embeds the files.
"""
import os

from make_runscreen_pictures import BLACK, GREY, Canvas

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Kavren", "resources", "design")
W, H = 12, 14


def picture(points):
    canvas = Canvas(W, H, GREY)
    canvas.polygon(points, BLACK)
    return canvas


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {
        "play-backward-5.png": [(10, 2), (10, 12), (2, 7)],
        "play-forward-10.png": [(2, 2), (2, 12), (10, 7)],
        "stop-40.png": [(2, 3), (10, 3), (10, 11), (2, 11)],
    }
    for name, points in pictures.items():
        picture(points).save(os.path.join(OUT, name))


if __name__ == "__main__":
    main()
