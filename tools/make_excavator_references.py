#!/usr/bin/env python3
"""Writes the excavator geometry references under testdata/position/.

Each reference is computed with numpy from the geometric definitions, independently of the C++
code: the measure-up yaw is found by a root search on the machine-space tip position (it must lie
on the centre line, x = -w, ahead of the pivot), the encoder triangles are closed with explicit
points. CI never runs this script; run it by hand (with Debian's python3-numpy) after changing a
case and check the files in. Absent values are written as 1e308.

  excavator_measureup.csv   kind "single": pivot(3) tip(3) w pitch roll mast(3) mastoffset(3)
                            cor(3) sensoroffset(3) | transform rows 0-2 (12) M(3) C(3)
                            mast_to_cor(3) sensor_to_pivot_centre(3) check(3)
                            kind "dual": left and right records as above (without cor), the
                            two sensor offsets, w | unit(3) left_sensor_to_pivot_centre(3)
  excavator_encoder.csv     kind "encoder": k unused s1 s2 L0 gamma d e p q theta0 counts | angle
"""
import csv
import os

import numpy as np

NONE = 1e308
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testdata", "position")


def rz(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1.0]])


def rx(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[1.0, 0, 0], [0, c, -s], [0, s, c]])


def ry(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, 0, s], [0, 1.0, 0], [-s, 0, c]])


def rotation(yaw, pitch, roll):
    """Machine to measure-up frame: yaw clockwise about the vertical, pitch about the body x axis,
    roll about the body y axis (right side down for a positive roll)."""
    return rz(-yaw) @ rx(pitch) @ ry(-roll)


def solve_yaw(pivot, tip, w, pitch, roll):
    """The yaw that puts the tip centre at x = -w, y > 0 in machine space (bisection on a grid)."""
    d = np.asarray(tip) - np.asarray(pivot)

    def lateral(yaw):
        return (rotation(yaw, pitch, roll).T @ d)[0] + w

    grid = np.linspace(-np.pi, np.pi, 7201)
    values = np.array([lateral(y) for y in grid])
    for i in range(len(grid) - 1):
        if values[i] == 0 or values[i] * values[i + 1] < 0:
            lo, hi = grid[i], grid[i + 1]
            for _ in range(200):
                mid = 0.5 * (lo + hi)
                if lateral(lo) * lateral(mid) <= 0:
                    hi = mid
                else:
                    lo = mid
            yaw = 0.5 * (lo + hi)
            if (rotation(yaw, pitch, roll).T @ d)[1] > 0:
                return yaw
    return None


def machine_transform(pivot, tip, w, pitch, roll):
    yaw = solve_yaw(pivot, tip, w, pitch, roll)
    if yaw is None:
        return None
    t = np.eye(4)
    t[:3, :3] = rotation(yaw, pitch, roll)
    t[:3, 3] = pivot
    return t


def to_machine(t, point, offset):
    inverse = np.linalg.inv(t)
    return (inverse @ np.append(point, 1.0))[:3] - np.asarray(offset)


def single_rows(rng, count):
    rows = []
    # The documented case: tip straight ahead of the pivot, w = 0, level: the identity rotation.
    cases = [dict(pivot=[0, 0, 0], tip=[0, 5, 0], w=0.0, pitch=0.0, roll=0.0)]
    for _ in range(count):
        pivot = rng.uniform(-50, 50, 3)
        heading = rng.uniform(-np.pi, np.pi)
        ahead = rng.uniform(3, 9)
        tip = pivot + np.array([np.sin(heading) * ahead, np.cos(heading) * ahead, rng.uniform(-3, 1)])
        cases.append(dict(pivot=pivot, tip=tip, w=rng.uniform(0, 0.8), pitch=rng.uniform(-0.3, 0.3),
                          roll=rng.uniform(-0.3, 0.3)))
    for case in cases:
        mast = np.asarray(case["pivot"]) + rng.uniform(-3, 3, 3)
        mast_offset = rng.uniform(-0.3, 0.3, 3)
        cor = np.asarray(case["pivot"]) + rng.uniform(-2, 2, 3)
        sensor_offset = rng.uniform(-0.2, 0.2, 3)
        t = machine_transform(case["pivot"], case["tip"], case["w"], case["pitch"], case["roll"])
        m = to_machine(t, mast, mast_offset)
        c = to_machine(t, cor, mast_offset)
        c[2] = m[2]
        s = m + sensor_offset
        mast_to_cor = c - m
        check = (t @ np.append(mast_to_cor, 1.0))[:3]
        pivot_centre = np.array([-s[0] - case["w"], -s[1], -s[2]])
        rows.append(["single", *case["pivot"], *case["tip"], case["w"], case["pitch"], case["roll"], *mast,
                     *mast_offset, *cor, *sensor_offset, *t[:3, :].flatten(), *m, *c, *mast_to_cor,
                     *pivot_centre, *check])
    return rows


def dual_rows(rng, count):
    rows = []
    for _ in range(count):
        w = rng.uniform(0, 0.8)
        records = []
        for _side in range(2):
            pivot = rng.uniform(-50, 50, 3)
            heading = rng.uniform(-np.pi, np.pi)
            ahead = rng.uniform(3, 9)
            tip = pivot + np.array([np.sin(heading) * ahead, np.cos(heading) * ahead, rng.uniform(-3, 1)])
            records.append(dict(pivot=pivot, tip=tip, pitch=rng.uniform(-0.3, 0.3), roll=rng.uniform(-0.3, 0.3),
                                mast=pivot + rng.uniform(-3, 3, 3), offset=rng.uniform(-0.3, 0.3, 3)))
        left_offset, right_offset = rng.uniform(-0.2, 0.2, 3), rng.uniform(-0.2, 0.2, 3)
        left, right = records
        tl = machine_transform(left["pivot"], left["tip"], w, left["pitch"], left["roll"])
        tr = machine_transform(right["pivot"], right["tip"], w, right["pitch"], right["roll"])
        e = to_machine(tl, left["mast"], left["offset"]) + left_offset
        f = to_machine(tr, right["mast"], right["offset"]) + right_offset
        unit = (f - e) / np.linalg.norm(f - e)
        row = ["dual"]
        for r in records:
            row += [*r["pivot"], *r["tip"], r["pitch"], r["roll"], *r["mast"], *r["offset"]]
        row += [*left_offset, *right_offset, w, *unit, -e[0] - w, -e[1], -e[2]]
        rows.append(row)
    return rows


def angle_at(a, b, c):
    """The angle at vertex a of the triangle a, b, c (points)."""
    u, v = np.asarray(b) - a, np.asarray(c) - a
    return np.arctan2(np.linalg.norm(np.cross(np.append(u, 0), np.append(v, 0))), np.dot(u, v))


def triangle_point(side_ab, side_ac, side_bc):
    """Points a = (0, 0), b = (side_ab, 0) and c above the x axis with |ac|, |bc| given; None when the
    three sides cannot close."""
    x = (side_ab ** 2 + side_ac ** 2 - side_bc ** 2) / (2 * side_ab)
    y2 = side_ac ** 2 - x ** 2
    if y2 < -1e-12:
        return None
    return np.array([0.0, 0.0]), np.array([side_ab, 0.0]), np.array([x, np.sqrt(max(y2, 0.0))])


def encoder_angle(k, s1, s2, l0, gamma, d, e, p, q, theta0, counts):
    length = counts / k + l0
    ram = triangle_point(s1, s2, length)
    if ram is None:
        return NONE
    phi = angle_at(*ram)
    psi = 2 * np.pi - phi - gamma
    if psi < 0:
        return NONE
    # Link triangle: d along x from the common vertex, e at the angle psi; g closes it.
    vertex, a, b = np.zeros(2), np.array([d, 0.0]), e * np.array([np.cos(psi), np.sin(psi)])
    g = np.linalg.norm(a - b)
    alpha = angle_at(b, a, vertex)  # at the end of e, between g and e
    bucket = triangle_point(g, q, p)
    if bucket is None or g == 0:
        return NONE
    beta = angle_at(*bucket)
    return -theta0 + np.pi - (alpha + beta)


def encoder_rows(rng, count):
    rows = []
    for _ in range(count):
        s1, s2 = rng.uniform(0.4, 1.2), rng.uniform(1.0, 2.0)
        d, e = rng.uniform(0.3, 0.5), rng.uniform(0.3, 0.5)
        p = rng.uniform(0.45, 0.7)
        q = p * rng.uniform(0.85, 1.15)
        gamma = rng.uniform(2.0, 3.5)
        theta0 = rng.uniform(-0.3, 0.3)
        length = rng.uniform(abs(s1 - s2), s1 + s2)
        counts = int(length * 100000)
        args = [100000, 1.7, s1, s2, 0.0, gamma, d, e, p, q, theta0, counts]
        rows.append(["encoder"] + args + [encoder_angle(100000, s1, s2, 0.0, gamma, d, e, p, q, theta0, counts)])
    return rows


def write(name, rows):
    with open(os.path.join(HERE, name), "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        for row in rows:
            out.writerow([row[0]] + [repr(float(v)) for v in row[1:]])


def main():
    rng = np.random.default_rng(20261219)
    write("excavator_measureup.csv", single_rows(rng, 12) + dual_rows(rng, 6))
    write("excavator_encoder.csv", encoder_rows(rng, 40))


if __name__ == "__main__":
    main()
