#!/usr/bin/env python3
"""Writes the valve calibration wizard's sensor mounting pictures into Kelvor/resources/bitmaps/.

Each shows the blade from behind with the angle sensor on it: turned a quarter turn clockwise
(426) or back (427), and mounted to measure blade pitch (483) or blade slope (484). Run it by hand
after changing a picture and check in what it writes; the build only embeds the files.
"""
import os

from make_runscreen_pictures import BLACK, GREEN, WHITE, Canvas, Pen

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Kelvor", "resources", "bitmaps")
SIZE = (120, 120)


def blade_with_sensor(p, sensor_wide):
    # The blade, a tall plate, and the sensor box bolted on its face.
    p.poly((0.1, 0.55), (0.9, 0.55), (0.9, 0.9), (0.1, 0.9), colour=BLACK)
    if sensor_wide:
        p.poly((0.35, 0.38), (0.65, 0.38), (0.65, 0.53), (0.35, 0.53), colour=GREEN)
    else:
        p.poly((0.43, 0.25), (0.57, 0.25), (0.57, 0.53), (0.43, 0.53), colour=GREEN)


def turn(clockwise):
    def draw(p):
        blade_with_sensor(p, clockwise)
        if clockwise:
            p.ring(0.5, 0.3, 0.22, 200, 320)
            p.arrow(0.62, 0.13, 0.69, 0.18)
        else:
            p.ring(0.5, 0.3, 0.22, 220, 340)
            p.arrow(0.38, 0.13, 0.31, 0.18)
    return draw


def mount(pitch):
    def draw(p):
        blade_with_sensor(p, not pitch)
        p.arrow(0.5, 0.05, 0.5, 0.2)
    return draw


def main():
    for pid, draw in ((426, turn(True)), (427, turn(False)), (483, mount(True)), (484, mount(False))):
        canvas = Canvas(SIZE[0], SIZE[1], WHITE)
        draw(Pen(canvas, 4, 4, SIZE[0] - 8, SIZE[1] - 8, width=0.05))
        canvas.save(os.path.join(OUT, "valve-mount-%d.png" % pid))


if __name__ == "__main__":
    main()
