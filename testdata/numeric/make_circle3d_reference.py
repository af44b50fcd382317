#!/usr/bin/python3
# Writes circle3d_reference.txt: point sets on circles in space (tilted, at heights 0 and 100 m,
# swings from a quarter to a full turn, some with noise and one with its first point off the
# plane) and, for each, the plane, centre, radius, residual and arc that a least-squares fit
# gives, computed here with numpy's solvers. Run with Debian's python3-numpy:
#   /usr/bin/python3 testdata/numeric/make_circle3d_reference.py
import math
import os

import numpy as np


def circle_points(centre, radius, tilt_x, tilt_y, start, sweep, count, noise, rng, lift_first):
    # A circle in the x-y plane, tilted about x then y, moved to the centre.
    cx, sx = math.cos(tilt_x), math.sin(tilt_x)
    cy, sy = math.cos(tilt_y), math.sin(tilt_y)
    rot_x = np.array([[1, 0, 0], [0, cx, -sx], [0, sx, cx]])
    rot_y = np.array([[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]])
    rotation = rot_y @ rot_x
    points = []
    for i in range(count):
        angle = start + sweep * i / (count - 1 if sweep < 2 * math.pi else count)
        local = np.array([radius * math.cos(angle), radius * math.sin(angle), 0.0])
        p = rotation @ local + np.array(centre)
        if noise > 0:
            p = p + rng.normal(0.0, noise, 3)
        points.append(p)
    if lift_first:
        points[0] = points[0] + np.array([0.0, 0.0, lift_first])
    return np.array(points)


def fit(points):
    d = points - points[0]
    design = np.column_stack([d[:, 0], d[:, 1], np.ones(len(d))])
    (a, b, c), *_ = np.linalg.lstsq(design, d[:, 2], rcond=None)
    origin = points[0] + np.array([0.0, 0.0, c])
    e1 = np.array([1.0, 0.0, a])
    e1 /= np.linalg.norm(e1)
    w = np.array([0.0, 1.0, b])
    e2 = np.cross(np.cross(e1, w), e1)
    e2 /= np.linalg.norm(e2)
    rel = points - origin
    u, v = rel @ e1, rel @ e2
    design = np.column_stack([u, v, np.ones(len(u))])
    (dd, ee, ff), *_ = np.linalg.lstsq(design, -(u * u + v * v), rcond=None)
    cu, cv = -dd / 2, -ee / 2
    radius = math.sqrt(cu * cu + cv * cv - ff)
    centre = origin + cu * e1 + cv * e2
    rms = math.sqrt(np.mean(((u - cu) ** 2 + (v - cv) ** 2 - radius * radius) ** 2))
    directions = np.sort(np.arctan2(v - cv, u - cu))
    gaps = np.diff(directions)
    largest = max(directions[0] + 2 * math.pi - directions[-1], gaps.max() if len(gaps) else 0)
    arc = 2 * math.pi - largest
    return a, b, c, centre, radius, rms, arc


def main():
    rng = np.random.default_rng(93)
    cases = []
    for height in (0.0, 100.0):
        for tilt in ((0.0, 0.0), (0.05, -0.03), (0.35, 0.2)):
            for sweep_name, sweep in (("quarter", math.pi / 2), ("half", math.pi),
                                      ("three-quarter", 1.5 * math.pi), ("full", 2 * math.pi)):
                name = "h%g-tilt%g,%g-%s" % (height, tilt[0], tilt[1], sweep_name)
                cases.append((name, circle_points((412.5, -87.25, height), 5.2, tilt[0], tilt[1], 0.3, sweep,
                                                  40, 0.0, rng, 0.0)))
    for height in (0.0, 100.0):
        cases.append(("h%g-noisy-half" % height,
                      circle_points((10.0, 20.0, height), 4.0, 0.1, 0.05, 1.0, math.pi, 60, 0.004, rng, 0.0)))
        # The first point 60 mm off the plane: the fitted plane's offset c is far from 0.
        cases.append(("h%g-first-point-lifted" % height,
                      circle_points((-3.0, 7.0, height), 6.0, 0.02, 0.12, 0.0, 1.5 * math.pi, 30, 0.002, rng,
                                    0.06)))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "circle3d_reference.txt")
    with open(path, "w") as out:
        out.write("# case count | a b c | centre x y z | radius | rms | arc; then count lines of x y z\n")
        for name, points in cases:
            a, b, c, centre, radius, rms, arc = fit(points)
            out.write("%s %d %r %r %r %r %r %r %r %r %r\n" % (name, len(points), a, b, c, centre[0], centre[1],
                                                             centre[2], radius, rms, arc))
            for p in points:
                out.write("%r %r %r\n" % (p[0], p[1], p[2]))


main()
