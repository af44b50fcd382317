#!/usr/bin/env python3
"""Writes design_planes.csv: reference lift planes, two-point planes and design slopes.

The references are computed with numpy from the geometric definitions (a plane through three
points, the unit vector across the direction of travel with the target cross slope as its height,
the plane's elevation one metre ahead and one metre to the right), independently of the C++ code.
CI never runs this script; run it by hand after changing a case and check the file in.
Columns: kind, then the inputs, then the expected outputs (1e308 for absent inputs).
"""
import csv
import os

import numpy as np

NONE = 1e308


def direction(heading):
    return np.array([np.sin(heading), np.cos(heading)])


def unit(normal):
    return normal / np.linalg.norm(normal)


def lift_plane(tip, lift, heading, pitch, roll):
    s, c = direction(heading)
    ref = np.array(tip, dtype=float)
    ref[2] -= lift
    p = np.tan(pitch)
    r = -np.tan(roll)
    normal = unit(np.cross(np.array([s, c, p]), np.array([c, -s, r])))
    return ref, normal


def two_point_plane(heading, pitch, slope):
    s, c = direction(heading)
    forward = np.array([s, c, np.tan(pitch)])
    forward /= np.linalg.norm(forward)
    # The unit vector u with u . forward = 0 and u_z = -sin(slope) on the left of travel, so that a
    # positive slope raises the right side (u x forward then points down): its horizontal part in
    # the basis (along, left).
    h = -np.sin(slope)
    horizontal = np.hypot(forward[0], forward[1])
    along = np.array([forward[0], forward[1], 0.0]) / horizontal
    left = np.array([-along[1], along[0], 0.0])
    alpha = -h * forward[2] / horizontal
    beta = np.sqrt(max(0.0, 1 - h * h - alpha * alpha))
    u = alpha * along + beta * left
    u[2] = h
    u /= np.linalg.norm(u)
    return np.cross(u, forward)


def slopes(normal, heading):
    def elevation(x, y):
        return -(normal[0] * x + normal[1] * y) / normal[2]

    return (np.arctan(elevation(np.sin(heading), np.cos(heading))),
            np.arctan(elevation(np.cos(heading), -np.sin(heading))))


rows = []
for tip, lift, heading, pitch, roll in [
    ((10.0, 20.0, 100.0), 0.25, 0.0, 0.0, 0.0),
    ((10.0, 20.0, 100.0), 0.25, 0.7, 0.03, 0.0),
    ((-5.0, 3.0, 50.0), 1.5, 2.5, -0.02, 0.04),
    ((1.0, 2.0, 3.0), 0.0, 4.0, 0.1, -0.05),
]:
    ref, normal = lift_plane(tip, lift, heading, pitch, roll)
    rows.append(["lift", *tip, lift, heading, pitch, roll, *ref, *normal])
for heading, pitch, slope in [(0.0, 0.0, 0.0), (0.0, 0.0, 0.02), (1.2, 0.05, -0.03), (3.5, -0.08, 0.1), (5.9, 0.0, 0.0)]:
    normal = two_point_plane(heading, pitch, slope)
    rows.append(["twopoint", heading, pitch, slope, *normal])
for normal, heading in [((0.0, 0.0, 1.0), 0.3), ((0.02, -0.01, 1.0), 0.0), ((0.02, -0.01, 1.0), 1.9),
                        ((-0.1, 0.05, 0.99), 4.4)]:
    n = np.array(normal) / np.linalg.norm(normal)
    mainfall, cross = slopes(n, heading)
    rows.append(["slopes", *n, heading, mainfall, cross])

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "design_planes.csv")
with open(path, "w", newline="") as out:
    writer = csv.writer(out, lineterminator="\n")
    for row in rows:
        writer.writerow([row[0]] + ["%.17g" % float(v) for v in row[1:]])
