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
  excavator_arm.csv         kind "arm": flags (va, estick, tilt), body pitch and roll, dimensions
                            AB AB1 B1B BG DG DF FH, bucket GJ GH GI width jk Gi Gj axis_adjustment,
                            E R, raw readings boom va stick linkage estick tilt |
                            A(3) B1(3) B(3) G(3) H(3) J(3) left(3) right(3) tilt_point(3) axis(3)
                            bucket_roll accepted_tilt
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


DGB = 0.058974344580164  # the stick's internal angle when no calibration bucket is measured
PIVOT_OFFSET = np.array([0.0, 0.5, 1.5])


def dual_axis_attitude(pitch, roll):
    """Body axes (columns) of a dual-axis pitch/roll reading: y tilted up by the pitch, x by the
    roll, both as elevations."""
    f = -np.sin(roll) * np.tan(pitch)
    x = np.array([np.sqrt(1 - f * f - np.sin(roll) ** 2), f, np.sin(roll)])
    y = np.array([0.0, np.cos(pitch), np.sin(pitch)])
    return x, y, np.cross(x, y)


def circle_intersection_clockwise(centre_f, radius_f, radius_g):
    """The point H with |H| = radius_g (G at the origin) and |H - F| = radius_f that lies on the
    clockwise side of the line from G to F."""
    u = np.linalg.norm(centre_f)
    along = (radius_g ** 2 + u ** 2 - radius_f ** 2) / (2 * u)
    across = np.sqrt(radius_g ** 2 - along ** 2)
    unit = centre_f / u
    clockwise = np.array([unit[1], -unit[0]])
    return along * unit + across * clockwise


def arm_case(rng, va, estick, tilt):
    pitch, roll = rng.uniform(-0.15, 0.15), rng.uniform(-0.15, 0.15)
    ab, ab1, b1b = rng.uniform(4, 6.5), rng.uniform(2, 3.5), rng.uniform(2, 3.5)
    bg = rng.uniform(2, 3.2)
    dg, df, fh = rng.uniform(0.35, 0.45), rng.uniform(0.45, 0.55), rng.uniform(0.45, 0.55)
    gj, gh, gi, width = rng.uniform(1.0, 1.5), rng.uniform(0.35, 0.45), rng.uniform(-0.1, 0.15), rng.uniform(0.6, 1.8)
    jk, gi_t, gj_t, adjust = rng.uniform(0.2, 0.4), rng.uniform(-0.1, 0.1), rng.uniform(0.3, 0.5), rng.uniform(-0.2, 0.2)
    e_range = rng.uniform(0.8, 1.5)
    e_ext = (bg + e_range) * rng.uniform(0.97, 0.995)
    raw_boom = rng.uniform(0.2, 0.9)
    raw_va = raw_boom + rng.uniform(-0.5, 0.2)
    raw_stick_angle = (raw_va if va else raw_boom) + rng.uniform(-2.2, -1.4)
    raw_link = raw_stick_angle + rng.uniform(-1.8, -1.0)
    extension = rng.uniform(0, e_range) if estick else 0.0
    tilt_reading = rng.uniform(-0.8, 0.8) if tilt else NONE

    # Joint angles from the absolute inclinations (stick sensor zero at pi).
    s_abs, l_abs = raw_stick_angle, raw_link
    beta = s_abs - (DGB + np.pi)
    d_point = dg * np.array([np.cos(beta), np.sin(beta)])
    f_point = d_point + df * np.array([np.cos(l_abs), np.sin(l_abs)])
    h_point = circle_intersection_clockwise(f_point, fh, gh)
    h_dir = np.arctan2(h_point[1], h_point[0])
    a = raw_boom - pitch
    b = raw_va - raw_boom
    c = s_abs - (raw_va if va else raw_boom)
    d = h_dir - s_abs
    bucket_angle = np.pi / 2 + np.arcsin(gi / gj)

    x, y, z = dual_axis_attitude(pitch, roll)

    def direction(angle):
        return np.cos(angle) * y + np.sin(angle) * z

    p_a = PIVOT_OFFSET[0] * x + PIVOT_OFFSET[1] * y + PIVOT_OFFSET[2] * z
    if va:
        p_b1 = p_a + ab1 * direction(a)
        p_b = p_b1 + b1b * direction(a + b)
        theta = a + b
    else:
        p_b1 = np.array([NONE] * 3)
        p_b = p_a + ab * direction(a)
        theta = a
    base = p_b
    if estick:
        along = (e_ext ** 2 - bg ** 2 - e_range ** 2) / (2 * e_range)
        perpendicular = np.sqrt(bg ** 2 - along ** 2)
        base = p_b + extension * direction(theta + c + np.arctan2(perpendicular, along))
    theta += c
    p_g = base + bg * direction(theta)
    phi = theta + d - bucket_angle
    p_j = p_g + gj * direction(phi)
    p_h = p_g + gh * direction(phi + bucket_angle)
    cross = x
    tilt_point = np.array([NONE] * 3)
    axis = np.array([NONE] * 3)
    accepted = NONE
    if tilt:
        # The tilt axis in the bucket's side plane (G at the origin, points as (first, second)).
        a_t = np.pi / 2 + np.arcsin(gi_t / gj_t)
        alpha = a_t - np.pi / 2
        gamma = np.pi - a_t
        delta = (adjust - alpha + np.pi) % (2 * np.pi) - np.pi
        k = np.array([jk * np.sin(delta), jk * np.cos(delta) - gj_t])
        line = np.array([jk * np.cos(delta), -jk * np.sin(delta)])
        phi_t = (bucket_angle + gamma + np.pi) % (2 * np.pi) - np.pi
        tip = np.array([gj * np.sin(phi_t), gj * np.cos(phi_t)])
        foot = k + np.dot(tip - k, line) / np.dot(line, line) * line
        distance = np.linalg.norm(foot)
        angle = (np.arctan2(foot[0], foot[1]) - gamma) % (2 * np.pi)
        tilt_point = p_g + distance * direction(theta + d - angle)
        axis = np.cross(x, p_j - tilt_point)
        axis /= np.linalg.norm(axis)
        # The body's tilt about the axis: the angle between the projections of the body's up
        # axis and the vertical on the plane across the axis, signed by the body's roll.
        up = z - np.dot(z, axis) * axis
        vertical = np.array([0, 0, 1.0]) - axis[2] * axis
        body_tilt = np.arccos(np.clip(np.dot(up, vertical) / np.linalg.norm(up) / np.linalg.norm(vertical), -1, 1))
        rho = np.arcsin(x[2])
        t = tilt_reading - (-body_tilt if rho < 0 else body_tilt)
        if abs(t) > np.pi / 2:
            t = (t + np.pi + np.pi) % (2 * np.pi) - np.pi
        # An implausible reading (a steep axis, a tilt near the vertical) is not taken: the
        # calculator keeps its initial 0.
        accepted = t if abs(axis[2]) <= 0.939 and not 1.22 < abs(t) < 1.92 else 0.0
        t = accepted
        # x turned about the axis by -t (right-handed).
        cos_t, sin_t = np.cos(-t), np.sin(-t)
        cross = x * cos_t + np.cross(axis, x) * sin_t + axis * np.dot(axis, x) * (1 - cos_t)
        w = np.cross(axis, cross)
        w /= np.linalg.norm(w)
        p_j = tilt_point + np.linalg.norm(p_j - tilt_point) * w
    left = p_j - width / 2 * cross
    right = p_j + width / 2 * cross
    bucket_roll = -np.arctan2(right[2] - left[2], np.hypot(right[0] - left[0], right[1] - left[1]))
    return (["arm", va, estick, tilt, pitch, roll, ab, ab1, b1b, bg, dg, df, fh, gj, gh, gi, width, jk, gi_t, gj_t,
             adjust, e_ext, e_range, raw_boom, raw_va, raw_stick_angle + np.pi, raw_link, extension, tilt_reading]
            + [*p_a, *p_b1, *p_b, *p_g, *p_h, *p_j, *left, *right, *tilt_point, *axis, bucket_roll, accepted])


def arm_rows(rng, per_combination):
    rows = []
    for va in (0, 1):
        for estick in (0, 1):
            for tilt in (0, 1):
                for _ in range(per_combination):
                    rows.append(arm_case(rng, va, estick, tilt))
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
    write("excavator_arm.csv", arm_rows(rng, 4))


if __name__ == "__main__":
    main()
