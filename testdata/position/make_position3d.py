#!/usr/bin/python3
# Writes position3d.txt: the geometry of the 3D machine position step worked out with numpy and
# scipy, for Kelvor/control/GNC_3D_PositionMath_test.cpp. CI never runs this script.
#
#   /usr/bin/python3 testdata/position/make_position3d.py   (Debian python3-numpy, python3-scipy)
#
# Frames: x east, y north, z up; a heading h turns clockwise from north, so a pose with heading
# h, pitch p and roll r is the intrinsic rotation Z(-h) X(p) Y(r). Its columns are the frame's
# x (across the blade, to the right), y (forward) and z (up) axes.
#
# Line formats (numbers as %.17g, "none" for no value):
#   pose    h p r  X(3) Y(3) Z(3)  heading pitch bladeRoll mast(3)
#   tips    W origin(3) X(3) Y(3) Z(3) npoints points(3 each) left(3) right(3) centre(3) further(0|1) f0(3) f1(3)
#   slopes  normal(3) heading  mainfall cross
#   terrain antenna(3) a b p  terrain(3)
#   mould   bladeY(3) bodyZ(3)  roll
#   travel  stored velocity(3) bladeY(3)  direction
#   outline left(3) right(3) h front back variable W  count points(2 each)
#   bog     threshold   then per sample: "sample t reading pitch mean onGround"

import math
import os

import numpy as np
from scipy.spatial.transform import Rotation

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261220)


def pose(h, p, r):
    return Rotation.from_euler("ZXY", [-h, p, r]).as_matrix()


def num(x):
    return "none" if x is None else "%.17g" % x


def vec(v):
    return " ".join(num(x) for x in v)


def pose_lines(out):
    cases = [(0.0, 0.0, 0.0), (math.pi / 2, 0.1, -0.05), (math.pi, -0.2, 0.3), (3 * math.pi / 2, 0.05, 0.0),
             (0.3, 0.0, 0.0), (2 * math.pi - 1e-6, 0.02, 0.01)]
    cases += [(rng.uniform(0, 2 * math.pi), rng.uniform(-0.5, 0.5), rng.uniform(-0.5, 0.5)) for _ in range(8)]
    for h, p, r in cases:
        R = pose(h, p, r)
        X, Y, Z = R[:, 0], R[:, 1], R[:, 2]
        # The heading and pitch are those the pose was built with; the roll and the mast vector
        # come from the x axis.
        mast = [0.0, X[2], math.hypot(X[0], X[1])]
        out.write("pose %s %s %s %s %s %s %s %s\n" % (vec([h, p, r]), vec(X), vec(Y), vec(Z), num(h % (2 * math.pi)),
                                                  num(p), num(-math.asin(X[2])), vec(mast)))
    # A forward axis standing vertical has no heading; a longer axis has the same pitch.
    out.write("pose %s %s %s %s %s %s %s %s\n" % (vec([0, 0, 0]), vec([1, 0, 0]), vec([0, 0, 1]), vec([0, -1, 0]),
                                              "none", num(math.pi / 2), num(0.0), vec([0, 0, 1])))
    Y = 2.0 * pose(0.7, 0.25, 0.0)[:, 1]
    out.write("pose %s %s %s %s %s %s %s %s\n" % (vec([0.7, 0.25, 0]), vec([1, 0, 0]), vec(Y), vec([0, 0, 1]),
                                              num(0.7), num(0.25), num(0.0), vec([0, 0, 1])))


def tips_lines(out):
    for k in range(6):
        h, p, r = rng.uniform(0, 2 * math.pi), rng.uniform(-0.3, 0.3), rng.uniform(-0.3, 0.3)
        R = pose(h, p, r)
        origin = rng.uniform(-500, 500, 3)
        W = rng.uniform(2.5, 5.0)
        if k % 2 == 0:
            points = []
            # Tips at half the width along the blade frame's x axis, moved into the grid.
            left = R @ np.array([-W / 2, 0, 0]) + origin
            right = R @ np.array([W / 2, 0, 0]) + origin
            centre = origin
            further = None
        else:
            points = [R @ np.array([-W / 2, 0.3, -0.1]) + origin, R @ np.array([W / 2, 0.3, -0.1]) + origin]
            if k >= 3:
                points += [rng.uniform(-500, 500, 3), rng.uniform(-500, 500, 3)]
            left, right = points[0], points[1]
            centre = (left + right) / 2
            further = points[2:4] if len(points) > 2 else None
        flat = " ".join(vec(q) for q in points)
        f = [None] * 3
        out.write("tips %s %s %s %s %s %d %s %s %s %s %d %s %s\n" %
                  (num(W), vec(origin), vec(R[:, 0]), vec(R[:, 1]), vec(R[:, 2]), len(points), flat, vec(left),
                   vec(right), vec(centre), 0 if further is None else 1,
                   vec(f if further is None else further[0]), vec(f if further is None else further[1])))


def slopes_lines(out):
    for k in range(10):
        if k == 0:
            n = np.array([0.0, 0.0, 1.0])
        elif k == 1:
            n = np.array([0.0, -math.sin(math.atan(0.1)), math.cos(math.atan(0.1))])  # 10 % rise to the north
        else:
            n = rng.normal(size=3)
            n[2] = abs(n[2]) + 0.5
            n /= np.linalg.norm(n)
        h = [0.0, math.pi / 2][k] if k < 2 else rng.uniform(0, 2 * math.pi)
        # Three points of the plane, then z = a x + b y + c fitted by least squares: the slope
        # along a horizontal unit direction d is a d.x + b d.y.
        q0 = rng.uniform(-100, 100, 3)
        u = np.cross(n, [1.0, 0.0, 0.0])
        v = np.cross(n, u)
        pts = np.array([q0, q0 + 7 * u, q0 + 3 * v])
        A = np.column_stack([pts[:, 0], pts[:, 1], np.ones(3)])
        a, b, _ = np.linalg.lstsq(A, pts[:, 2], rcond=None)[0]
        forward = np.array([math.sin(h), math.cos(h)])
        right = np.array([math.cos(h), -math.sin(h)])
        out.write("slopes %s %s %s %s\n" % (vec(n), num(h), num(math.atan(a * forward[0] + b * forward[1])),
                                            num(math.atan(a * right[0] + b * right[1]))))
    out.write("slopes %s %s none none\n" % (vec([1, 0, 0]), num(0.5)))  # a plane on edge


def terrain_lines(out):
    for _ in range(5):
        L = rng.uniform(-300, 300, 3)
        a, b, p = rng.uniform(-3, 3), rng.uniform(0, 2 * math.pi), rng.uniform(-0.4, 0.4)
        # The antenna height turned back by the pitch about x, then by the heading about z.
        t = L + Rotation.from_euler("ZX", [-b, -p]).apply([0.0, 0.0, a])
        out.write("terrain %s %s %s %s %s\n" % (vec(L), num(a), num(b), num(p), vec(t)))


def mould_lines(out):
    for _ in range(5):
        h = rng.uniform(0, 2 * math.pi)
        E = pose(h, rng.uniform(-0.3, 0.3), rng.uniform(-0.2, 0.2))
        F = pose(h, rng.uniform(-0.3, 0.3), 0.0)
        roll = math.pi / 2 - math.acos(np.clip(np.dot(E[:, 1], F[:, 2]), -1, 1))
        out.write("mould %s %s %s\n" % (vec(E[:, 1]), vec(F[:, 2]), num(roll)))


def travel_lines(out):
    for _ in range(6):
        R = pose(rng.uniform(0, 2 * math.pi), rng.uniform(-0.2, 0.2), rng.uniform(-0.2, 0.2))
        Y = R[:, 1]
        for stored in (0, 1, 2):
            for sign in (1.0, -1.0):
                speed = rng.uniform(0.2, 3.0)
                # Travel mostly along the blade's forward axis, with some crab across it.
                velocity = sign * speed * Y + rng.uniform(-0.3, 0.3) * R[:, 0]
                out.write("travel %d %s %s %d\n" % (stored, vec(velocity), vec(Y), 0 if sign > 0 else 1))
            # Standing: a known direction stays, an unknown one starts forward.
            out.write("travel %d %s %s %d\n" % (stored, vec([0, 0, 0]), vec(Y), stored if stored != 2 else 0))


def outline_lines(out):
    for k in range(8):
        h = rng.uniform(0, 2 * math.pi)
        W = rng.uniform(3.0, 4.5)
        centre = rng.uniform(-200, 200, 3)
        # An angled blade: its tips are turned about the vertical by up to 25 degrees.
        angle = rng.uniform(-0.45, 0.45) if k >= 4 else 0.0
        blade = Rotation.from_euler("Z", [-(h + angle)]).as_matrix()[0]
        left = centre - W / 2 * blade[:, 0]
        right = centre + W / 2 * blade[:, 0]
        front, back = [(2.0, 4.0), (0.0, 3.5), (1.5, 0.0), (0.0, 0.0)][k % 4]
        variable = k >= 4
        fwd = np.array([math.sin(h), math.cos(h)])
        across = np.array([math.cos(h), -math.sin(h)])
        ends = [left[:2], right[:2]]
        if variable:
            c = centre[:2]
            bl, br = c - W / 2 * across, c + W / 2 * across
        else:
            bl, br = left[:2], right[:2]
        pts = list(ends)
        if front > 0:
            pts += [bl + front * fwd, br + front * fwd]
        if back > 0:
            pts += [br - back * fwd, bl - back * fwd]
        out.write("outline %s %s %s %s %s %d %s %d %s\n" %
                  (vec(left), vec(right), num(h), num(front), num(back), int(variable), num(W), len(pts),
                   " ".join(vec(q) for q in pts)))


def bog_lines(out):
    threshold = 0.1
    out.write("bog %s\n" % num(threshold))
    t = 1000000
    samples = []
    on = False
    # A slow sweep through the threshold and back, with noise that stays within the hysteresis
    # band, then a gap of more than a second that empties the window.
    sweep = list(np.linspace(0.2, 0.0, 30)) + list(np.linspace(0.0, 0.2, 30))
    steps = [(100, v + rng.uniform(-0.01, 0.01)) for v in sweep] + [(1001, 0.3), (100, 0.31), (1000, 0.0), (100, 0.0)]
    for dt, detection in steps:
        t += dt
        pitch = rng.uniform(-0.05, 0.05)
        reading = detection + pitch
        if dt > 1000:
            samples = []
        samples.append(reading - pitch)
        mean = float(np.mean(samples[-20:]))
        if on:
            on = mean <= threshold + 0.02443461
        else:
            on = mean <= threshold - 0.02443461
        out.write("sample %d %s %s %s %d\n" % (t, num(reading), num(pitch), num(mean), int(on)))


def main():
    with open(os.path.join(HERE, "position3d.txt"), "w") as out:
        pose_lines(out)
        tips_lines(out)
        slopes_lines(out)
        terrain_lines(out)
        mould_lines(out)
        travel_lines(out)
        outline_lines(out)
        bog_lines(out)


if __name__ == "__main__":
    main()
