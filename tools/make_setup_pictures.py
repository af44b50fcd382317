#!/usr/bin/env python3
"""Writes the paving set-up dialogs' pictures into Kavren/resources/pictures/.

20253 is the total station on its tripod (the total-station dialog), 20002 a paver parked on its
starting blocks (the mast measurements welcome pages), 20502 a warning sign (the page that
says the mast measurements are incomplete) and 20507 a mast on the screed with its slope sensor
(the mast slope sensor calibration). Run it by hand after changing a picture and check in
what it writes; the build only embeds the files.
"""
import os

from make_runscreen_pictures import BLACK, GREEN, GREY, RED, WHITE, Canvas, Pen

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Kavren", "resources", "pictures")
YELLOW = (255, 204, 0)
DARK = (64, 64, 64)
BLUE = (0, 64, 160)


def total_station():
    canvas = Canvas(72, 88, WHITE)
    p = Pen(canvas, 0, 0, 72, 88, BLACK, width=0.04)
    # Tripod legs and head plate.
    p.line(0.5, 0.55, 0.15, 0.97)
    p.line(0.5, 0.55, 0.85, 0.97)
    p.line(0.5, 0.55, 0.5, 0.97)
    p.poly((0.3, 0.52), (0.7, 0.52), (0.7, 0.57), (0.3, 0.57), colour=DARK)
    # The instrument: standard, telescope and display.
    p.poly((0.3, 0.18), (0.7, 0.18), (0.7, 0.52), (0.3, 0.52), colour=YELLOW)
    p.poly((0.34, 0.36), (0.66, 0.36), (0.66, 0.48), (0.34, 0.48), colour=DARK)
    p.disc(0.5, 0.27, 0.13, colour=BLUE)
    p.disc(0.5, 0.27, 0.06, colour=WHITE)
    p.poly((0.44, 0.05), (0.56, 0.05), (0.56, 0.18), (0.44, 0.18), colour=DARK)
    return canvas


def paver_on_blocks():
    canvas = Canvas(56, 56, WHITE)
    p = Pen(canvas, 0, 0, 56, 56, BLACK, width=0.05)
    p.line(0.02, 0.92, 0.98, 0.92, width=0.03)
    # Body, hopper and cab.
    p.poly((0.1, 0.45), (0.7, 0.45), (0.7, 0.75), (0.1, 0.75), colour=YELLOW)
    p.poly((0.7, 0.55), (0.95, 0.4), (0.95, 0.75), (0.7, 0.75), colour=YELLOW)
    p.poly((0.25, 0.2), (0.5, 0.2), (0.5, 0.45), (0.25, 0.45), colour=DARK)
    # Tracks and the screed resting on its blocks behind the machine.
    p.poly((0.25, 0.75), (0.9, 0.75), (0.9, 0.88), (0.25, 0.88), colour=DARK)
    p.poly((0.02, 0.7), (0.2, 0.7), (0.2, 0.82), (0.02, 0.82), colour=GREY)
    p.poly((0.03, 0.82), (0.09, 0.82), (0.09, 0.92), (0.03, 0.92), colour=RED)
    p.poly((0.13, 0.82), (0.19, 0.82), (0.19, 0.92), (0.13, 0.92), colour=RED)
    # The mast with its target.
    p.line(0.12, 0.7, 0.12, 0.1)
    p.disc(0.12, 0.1, 0.07, colour=BLUE)
    return canvas


def warning():
    canvas = Canvas(56, 56, WHITE)
    p = Pen(canvas, 0, 0, 56, 56, BLACK)
    p.poly((0.5, 0.04), (0.97, 0.92), (0.03, 0.92), colour=BLACK)
    p.poly((0.5, 0.16), (0.87, 0.86), (0.13, 0.86), colour=YELLOW)
    p.poly((0.45, 0.36), (0.55, 0.36), (0.53, 0.66), (0.47, 0.66), colour=BLACK)
    p.disc(0.5, 0.76, 0.05, colour=BLACK)
    return canvas


def mast_slope_sensor():
    canvas = Canvas(80, 112, WHITE)
    p = Pen(canvas, 0, 0, 80, 112, BLACK, width=0.04)
    # Level ground and the screed resting on it.
    p.line(0.02, 0.95, 0.98, 0.95, width=0.02)
    p.poly((0.1, 0.8), (0.9, 0.8), (0.9, 0.93), (0.1, 0.93), colour=GREY)
    p.poly((0.1, 0.74), (0.3, 0.74), (0.3, 0.8), (0.1, 0.8), colour=DARK)
    # The mast on the screed tip, leaning in a little, with the target on top.
    p.line(0.2, 0.76, 0.32, 0.12)
    p.disc(0.32, 0.1, 0.08, colour=YELLOW)
    # The slope sensor on the mast.
    p.poly((0.19, 0.5), (0.33, 0.5), (0.31, 0.62), (0.17, 0.62), colour=BLUE)
    # The vertical it leans from.
    p.line(0.2, 0.76, 0.2, 0.12, width=0.015, colour=DARK)
    # The operator's measure: a level laid on the screed.
    p.poly((0.45, 0.72), (0.85, 0.72), (0.85, 0.78), (0.45, 0.78), colour=YELLOW)
    p.disc(0.65, 0.75, 0.025, colour=GREEN)
    return canvas


def main():
    os.makedirs(OUT, exist_ok=True)
    for pid, draw in ((20253, total_station), (20002, paver_on_blocks), (20502, warning),
                      (20507, mast_slope_sensor)):
        draw().save(os.path.join(OUT, "setup-%d.png" % pid))


if __name__ == "__main__":
    main()
