#!/usr/bin/env python3
"""Writes clear-map-329.png: the map reset dialog's picture on white (the mask colour): a map
grid with a few recorded cells, crossed out. Draws with the run screen picture script's shapes."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
import make_runscreen_pictures as m  # noqa: E402

W, H = 146, 173
canvas = m.Canvas(W, H, m.WHITE)
pen = m.Pen(canvas, 8, 20, W - 16, W - 16)
for i, j in [(0, 0), (1, 0), (1, 1), (2, 1), (2, 2)]:
    u, v = 0.15 + i * 0.23, 0.15 + j * 0.23
    pen.poly((u, v), (u + 0.23, v), (u + 0.23, v + 0.23), (u, v + 0.23), colour=(0, 160, 0))
m.reset_map(pen)
canvas.save(os.path.join(HERE, "clear-map-329.png"))
