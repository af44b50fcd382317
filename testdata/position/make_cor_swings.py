#!/usr/bin/env python3
"""Writes cor_swings.csv: sensor positions of excavator bodies swinging about their centre of
rotation, with the plane and circle fits worked out independently by numpy least squares, for
the centre-of-rotation solver tests. Run once by hand (python3-numpy); the tests read the
checked-in output and never run this script.

Rows (comma-separated, 1e308 for an absent value):
  case,id,radius,centre x,centre y,centre z      the swing's true radius and centre
  point,id,x,y,z                                 one position of the swing, oldest first
  fit,id,a,b,c,cor x,cor y,cor z,radius,rms,rotation
      the fit of all the case's points: plane dz = a dx + b dy + c relative to the oldest point,
      circle centre in 3D, radius, algebraic RMS and angular extent (radians)
  station,id,x,y,z                               total-station cases: the instrument station
  corrected,id,a,b,c,cor x,cor y,cor z,radius,rms,rotation
      the fit after the 0.0415 m reflector offset of every point has been turned into the plane
  epoch,id,x,y,z                                 a 10 Hz stream of positions for the state machine
"""

import math
import os

import numpy as np

REFLECTOR = 0.0415
rng = np.random.default_rng(20261220)


def plane_axes(a, b):
    e1 = np.array([1.0, 0.0, a])
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(np.cross(e1, np.array([0.0, 1.0, b])), e1)
    e2 /= np.linalg.norm(e2)
    return e1, e2


def swing_points(centre, radius, tilt_a, tilt_b, start_deg, end_deg, count, noise):
    e1, e2 = plane_axes(tilt_a, tilt_b)
    angles = np.radians(np.linspace(start_deg, end_deg, count))
    pts = centre + radius * (np.cos(angles)[:, None] * e1 + np.sin(angles)[:, None] * e2)
    return pts + rng.normal(0.0, noise, pts.shape)


def fit(points):
    """Plane z - z0 = a (x - x0) + b (y - y0) + c through the points relative to the oldest, the
    algebraic circle fit in that plane, its RMS and the arc the points cover."""
    d = points - points[0]
    design = np.column_stack([d[:, 0], d[:, 1], np.ones(len(d))])
    (a, b, c), *_ = np.linalg.lstsq(design, d[:, 2], rcond=None)
    origin = points[0] + np.array([0.0, 0.0, c])
    e1, e2 = plane_axes(a, b)
    u = (points - origin) @ e1
    v = (points - origin) @ e2
    # u^2 + v^2 + D u + E v + F = 0 in the least-squares sense.
    circle = np.column_stack([u, v, np.ones(len(u))])
    (dd, ee, ff), *_ = np.linalg.lstsq(circle, -(u * u + v * v), rcond=None)
    cu, cv = -dd / 2, -ee / 2
    radius = math.sqrt(cu * cu + cv * cv - ff)
    cor = origin + cu * e1 + cv * e2
    du, dv = u - cu, v - cv
    rms = math.sqrt(np.mean((du * du + dv * dv - radius * radius) ** 2))
    angles = np.sort(np.arctan2(dv, du))
    gaps = np.append(np.diff(angles), angles[0] + 2 * math.pi - angles[-1])
    rotation = 2 * math.pi - gaps.max()
    return [a, b, c, *cor, radius, rms, rotation]


def reflector_corrected(points, station, a, b):
    normal = np.array([a, b, -1.0])
    normal /= np.linalg.norm(normal)
    out = []
    for q in points:
        h = station[:2] - q[:2]
        u = np.array([h[0], h[1], 0.0]) / np.linalg.norm(h)
        w = -u - np.dot(-u, normal) * normal
        out.append(q + REFLECTOR * u + REFLECTOR * w / np.linalg.norm(w))
    return np.array(out)


def row(kind, case_id, values):
    return ",".join([kind, str(case_id)] + ["%.17g" % v for v in values])


def main():
    lines = []
    cases = [
        # id, centre, radius, tilt a, tilt b, start, end, count, noise (m)
        (0, (1000.0, 2000.0, 100.0), 4.2, 0.0, 0.0, 0.0, 356.0, 90, 0.01),
        (1, (5432.1, -876.5, 12.3), 3.8, 0.06, -0.04, 30.0, 230.0, 120, 0.005),
        (2, (250000.0, 6400000.0, 35.0), 5.1, 0.01, 0.02, -20.0, 50.0, 40, 0.01),
        (3, (-120.0, 45.0, 7.5), 2.9, -0.08, 0.05, 10.0, 160.0, 60, 0.0),
    ]
    for case_id, centre, radius, ta, tb, start, end, count, noise in cases:
        centre = np.array(centre)
        pts = swing_points(centre, radius, ta, tb, start, end, count, noise)
        lines.append(row("case", case_id, [radius, *centre]))
        lines.extend(row("point", case_id, p) for p in pts)
        lines.append(row("fit", case_id, fit(pts)))

    # Total-station case: site points of a target on a tilted swing, seen from one station.
    case_id, centre, radius = 4, np.array([300.0, 400.0, 20.0]), 3.5
    station = np.array([330.0, 380.0, 18.0])
    pts = swing_points(centre, radius, 0.07, 0.03, 0.0, 140.0, 50, 0.002)
    lines.append(row("case", case_id, [radius, *centre]))
    lines.append(row("station", case_id, station))
    lines.extend(row("point", case_id, p) for p in pts)
    raw = fit(pts)
    lines.append(row("fit", case_id, raw))
    lines.append(row("corrected", case_id, fit(reflector_corrected(pts, station, raw[0], raw[1]))))

    # A 10 Hz stream: standing still, swinging 150 degrees at 15 degrees a second and back, with
    # GNSS noise, on a slightly tilted body.
    case_id, centre, radius = 5, np.array([7000.0, 3000.0, 55.0]), 4.0
    e1, e2 = plane_axes(0.02, -0.015)
    angles = np.concatenate([np.zeros(20), np.arange(0.0, 150.0, 1.5), np.arange(150.0, -30.0, -1.5)])
    a = np.radians(angles)
    stream = centre + radius * (np.cos(a)[:, None] * e1 + np.sin(a)[:, None] * e2)
    stream += rng.normal(0.0, 0.006, stream.shape)
    lines.append(row("case", case_id, [radius, *centre]))
    lines.extend(row("epoch", case_id, p) for p in stream)

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cor_swings.csv")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
