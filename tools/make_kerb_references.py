#!/usr/bin/python3
"""Writes the kerb-and-gutter positioning references under testdata/kerb.

CI never runs this script; run it by hand after changing a case and check the files in. Every
file is one case a line: a kind word, then numbers (1e308 for an absent value).

kalman.csv: the orientation Kalman filter over (angle, rate, gyro bias) in numpy. The first line
("filter") holds q_angle, q_rate, q_bias, r_rate. Then "reset" lines (angle, angle variance,
bias, bias variance) and "update" lines (measured angle, angle variance, gyro rate, dt; through
the plain update) or "angle" lines (the same through the update that brings the measurement to
the estimate's turn and takes backward measurements as reversed); each followed by the expected
state (3), covariance (9, row-major) and returned angle (1e308 for a reset and an update). An
angle or rate that is absent, or given with a variance that is not positive, is left out of the
correction.

track.csv: the track heading estimator in numpy, with the first-order low-pass filters of the
velocity (bilinear design with prewarping, unit gain at 0 Hz, starting from 0). The first line
("estimator") holds cutoff, minimum speed, maximum step, target offset x and y; "reset" lines the
heading; "estimate" lines the position (2), dt, current heading, curvature, control-point offset
and speed, then the expected heading (1e308 for none), speed and curvature correction. The track
runs straight, into a right-hand and a left-hand curve, jumps once beyond the maximum step and
stops.

nees.csv: the 95 % band of the normalised estimation error squared of a 3-state filter averaged
over N runs (scipy's chi2): runs, lower, upper.

measureup.csv: noisy measure-ups of made-up machines. The installation geometry is moved by a
random rigid motion into daily space, the targets are struck 0.0415 m in front of their centres
(towards the instrument at the daily origin, square to the mast), the rear mast set to a
sideshift, and the daily points get Gaussian noise. The reference fit is scipy's least_squares
over rotation, translation and sideshift for the installation and the least-squares rotation
of scipy's Rotation.align_vectors for the mould. Columns: noise (m), has-sideshift, front mast direction, rear mast direction, front target,
rear top at minimum, rear top at maximum, rear target at minimum, body point, mould points 1 to
3, mould exit, mould back point, daily mould points 1 to 3, daily front strike, daily body point,
daily rear strike (3 each); then the expected sideshift, front target, mould exit, mould back
point, rear mast direction and front mast direction (machine frame).

dual3d.csv: poses for the dual 3D iterative solver made with scipy's Rotation: the machine body
(heading, pitch, roll) at a rear target centre, the measure-up geometry in the machine frame and
a sideshift; the measured target positions are the strike points 0.0415 m in front of the centres
(square to the masts, towards the instrument at the origin); the tilt sensor reads the elevations
of the true Y (pitch) and X (cross slope). Columns: travel c, sideshift, front target t, sideshift
direction d, rear mast direction, front mast direction, mould exit, mould back point, rear
measured, front measured, pitch, cross slope; then the expected X, Y, Z, origin and heading.
"""
import csv
import os

import numpy as np
from scipy.optimize import least_squares
from scipy.spatial.transform import Rotation
from scipy.stats import chi2

NONE = 1e308
DATA = os.path.join(os.path.dirname(__file__), "..", "testdata", "kerb")
OFFSET = 0.0415


def write(name, rows):
    with open(os.path.join(DATA, name), "w") as out:
        writer = csv.writer(out, lineterminator="\n")
        for row in rows:
            writer.writerow([row[0]] + [repr(float(v)) for v in row[1:]])


# ---- the orientation Kalman filter ----

Q_ANGLE, Q_RATE, Q_BIAS, R_RATE = 1e-6, 1e-5, 1e-8, 4e-4
H = np.array([[1.0, 0.0, 0.0], [0.0, 1.0, 1.0]])


class Filter:
    def __init__(self):
        self.x = np.zeros(3)
        self.P = np.zeros((3, 3))
        self.angle = 0.0
        self.Q = np.diag([Q_ANGLE, Q_RATE, Q_BIAS])

    def reset(self, angle, var, bias, bias_var):
        self.angle = angle
        self.x = np.array([angle, 0.0, bias])
        self.P = np.zeros((3, 3))
        self.P[0, 0] = var
        if bias == NONE:
            self.x[2] = 0.0
            self.P[2, 2] = 100 * (np.pi / 180) ** 2
        else:
            self.P[2, 2] = bias_var

    def update(self, a, ra, z, dt):
        phi = np.eye(3)
        phi[0, 1] = dt
        self.x[0] = self.angle
        self.x = phi @ self.x
        self.P = phi @ self.P @ phi.T + self.Q
        angle_used = a != NONE and ra > 0
        rate_used = z != NONE and R_RATE > 0
        rows = [i for i, used in ((0, angle_used), (1, rate_used)) if used]
        if rows:
            h = H[rows]
            r = np.diag([ra, R_RATE])[np.ix_(rows, rows)]
            zv = np.array([a, z])[rows]
            pht = self.P @ h.T
            s = h @ pht + r
            k = pht @ np.linalg.inv(s)
            self.x = self.x + k @ (zv - h @ self.x)
            self.P = self.P - k @ h @ self.P
        self.angle = self.x[0]

    def update_with_angle(self, a, ra, z, dt):
        if a != NONE:
            self.angle += 2 * np.pi * np.rint((a - self.angle) / (2 * np.pi))
            m = a - 2 * np.pi * np.floor((a - (self.angle - np.pi)) / (2 * np.pi))
            if abs(m - self.angle) > 2 * np.pi / 3:
                a = a + np.pi
                self.angle += 2 * np.pi * np.rint((a - self.angle) / (2 * np.pi))
        self.update(a, ra, z, dt)
        return float(np.mod(self.angle, 2 * np.pi))

    def row(self, kind, inputs, returned=NONE):
        return [kind] + list(inputs) + list(self.x) + list(self.P.flatten()) + [returned]


def kalman_rows():
    rng = np.random.default_rng(121)
    f = Filter()
    rows = [["filter", Q_ANGLE, Q_RATE, Q_BIAS, R_RATE]]
    f.reset(0.3, 1e-3, NONE, NONE)
    rows.append(f.row("reset", [0.3, 1e-3, NONE, NONE]))
    truth = 0.3
    for i in range(40):
        truth += 0.02 * 0.1
        a = truth + rng.normal(0, 0.01)
        z = 0.02 + 0.004 + rng.normal(0, 0.02)
        ra = 1e-4
        if i % 7 == 3:
            a = NONE  # no angle measurement: the gyro alone corrects
        if i % 11 == 5:
            ra = 0.0  # a variance that is not positive: the angle is left out
        if i % 13 == 8:
            z = NONE  # no gyro reading
        dt = 0.1 if i % 5 else 0.3
        f.update(a, ra, z, dt)
        rows.append(f.row("update", [a, ra, z, dt]))
    f.reset(6.1, 0.0, 0.01, 1e-6)
    rows.append(f.row("reset", [6.1, 0.0, 0.01, 1e-6]))
    # Around north, a backward measurement, and measurements from the far side of the turn.
    for a in [0.2, 0.25, 6.2, 3.3, 3.35, 0.3, -6.0, 12.8]:
        returned = f.update_with_angle(a, 2e-4, 0.01, 0.1)
        rows.append(f.row("angle", [a, 2e-4, 0.01, 0.1], returned))
    return rows


def nees_rows():
    runs = 100
    return [["band", runs, chi2.ppf(0.025, 3 * runs) / runs, chi2.ppf(0.975, 3 * runs) / runs]]


# ---- the track heading estimator ----

class LowPass:
    def __init__(self, cutoff, rate):
        c = cutoff / rate
        self.a1 = np.sin((0.25 - c) * np.pi) / np.sin((0.25 + c) * np.pi)
        self.b = (1 - self.a1) / 2
        self.y = 0.0
        self.x = 0.0

    def __call__(self, x):
        self.y = self.b * x + self.b * self.x + self.a1 * self.y
        self.x = x
        return self.y


def rot2(theta, v):
    c, s = np.cos(theta), np.sin(theta)
    return np.array([c * v[0] - s * v[1], s * v[0] + c * v[1]])


class Track:
    def __init__(self, cutoff, min_speed, max_distance, ox, oy):
        self.cutoff, self.min_speed, self.max2 = cutoff, min_speed, max_distance ** 2
        self.offset = np.array([ox, oy])
        self.fx, self.fy = LowPass(cutoff, 10), LowPass(cutoff, 10)
        self.last = np.zeros(2)
        self.correction = 0.0

    def reset(self):
        self.last = None
        self.correction = 0.0
        self.fx, self.fy = LowPass(self.cutoff, 10), LowPass(self.cutoff, 10)

    def estimate(self, p, dt, h, c, d, v):
        heading, speed = NONE, 0.0
        if self.last is not None and np.sum((p - self.last) ** 2) < self.max2:
            vx, vy = (p - self.last) / dt
            fx, fy = self.fx(vx), self.fy(vy)
            speed = np.hypot(fx, fy)
            if abs(np.sin(h) * fx + np.cos(h) * fy) * speed > self.min_speed:
                a = np.arctan2(vx, vy)
                heading = a
                if abs(c) < 1e-9:
                    self.correction = 0.0
                else:
                    rho = -1 / c
                    theta = 2 * np.arcsin(-0.5 * c * v * dt)
                    phi = np.arcsin(-0.25 * c * d) if abs(-0.25 * c * d) <= 1 else 0.0
                    u1 = rot2(-phi, self.offset)
                    u1[0] -= rho
                    u2 = rot2(-theta, u1)
                    beta = np.arctan2(u2[0] - u1[0], u2[1] - u1[1])
                    self.correction = (phi + theta) - beta
                    heading = a + self.correction
        self.last = p
        return heading, speed


def track_rows():
    config = [1.0, 0.05, 0.4, 0.8, 1.5]
    t = Track(*config)
    rows = [["estimator", *config], ["reset", 0.3]]
    t.reset()
    x, y, h = 5.0, 2.0, 0.3
    v, dt, d = 1.2, 0.1, 2.0
    curvatures = [0.0] * 15 + [1 / 15.0] * 15 + [-1 / 25.0] * 15
    for i, c in enumerate(curvatures):
        h += c * v * dt
        x += v * dt * np.sin(h)
        y += v * dt * np.cos(h)
        if i == 35:
            x += 0.5  # one step beyond the maximum
        heading, speed = t.estimate(np.array([x, y]), dt, h, c, d, v)
        rows.append(["estimate", x, y, dt, h, c, d, v, heading, speed, t.correction])
    for _ in range(5):  # standing still
        heading, speed = t.estimate(np.array([x, y]), dt, h, 0.0, d, 0.0)
        rows.append(["estimate", x, y, dt, h, 0.0, d, 0.0, heading, speed, t.correction])
    return rows


# ---- the measure-up ----

def target_centre(strike, mast):
    n = mast / np.linalg.norm(mast)
    w = strike - (n @ strike) * n
    length = np.linalg.norm(w)
    return strike if length <= 1e-9 else strike + OFFSET * w / length


def strike_of(centre, mast):
    n = mast / np.linalg.norm(mast)
    w = centre - (n @ centre) * n
    return centre - OFFSET * w / np.linalg.norm(w)


def machine_outputs(rot, trans, shift, s_unit, geometry, mould_rot, mould_trans):
    """The solution's machine-frame values from the installation-to-daily and mould-to-daily fits."""
    g = geometry
    exit_d = mould_rot @ g["mould_exit"] + mould_trans - rot @ (shift * s_unit)
    back_d = mould_rot @ g["mould_back"] + mould_trans - rot @ (shift * s_unit)
    y = np.array([back_d[0] - exit_d[0], back_d[1] - exit_d[1], 0.0])
    y /= np.linalg.norm(y)
    x = np.array([y[1], -y[0], 0.0])
    z = np.cross(x, y)
    z /= np.linalg.norm(z)
    m = np.vstack([x, y, z])
    origin = rot @ g["rear_target"] + trans
    return [shift, *(m @ (rot @ g["front_target"] + trans - origin)), *(m @ (exit_d - origin)),
            *(m @ (back_d - origin)), *(m @ (rot @ g["rear_dir"])), *(m @ (rot @ g["front_dir"]))]


def measureup_case(rng, has_sideshift, noise):
    unit = lambda v: v / np.linalg.norm(v)
    front_dir = unit(np.array([0.02, 0.01, 1.0]) + rng.normal(0, 0.01, 3))
    rear_dir = unit(np.array([-0.01, 0.02, 1.0]) + rng.normal(0, 0.01, 3))
    rear_target = np.array([0.3, -2.0, 2.5]) + rng.normal(0, 0.05, 3)
    front_target = np.array([-2.5, 4.0, 2.4]) + rng.normal(0, 0.05, 3)
    rear_top_min = rear_target + 0.2 * rear_dir
    travel = unit(np.array([1.0, 0.05, 0.0])) * (0.6 if has_sideshift else 0.0)
    rear_top_max = rear_top_min + travel
    body = np.array([-1.0, 1.0, 1.2]) + rng.normal(0, 0.05, 3)
    mould = [np.array([0.0, 0.0, 0.0]), np.array([0.0, 0.8, 0.0]), np.array([0.4, 0.1, 0.3])]
    mould_exit = np.array([0.1, 0.0, -0.05])
    mould_back = np.array([0.1, 1.2, -0.05])
    shift = rng.uniform(0.2, 0.4) if has_sideshift else 0.0
    s_unit = unit(travel) if has_sideshift else np.zeros(3)

    # Daily space: the instrument at the origin, the machine 8 to 20 m away.
    rot = Rotation.from_euler("ZXY", [rng.uniform(0, 2 * np.pi), rng.normal(0, 0.03), rng.normal(0, 0.03)])
    trans = np.array([rng.uniform(8, 20), rng.uniform(-10, 10), rng.uniform(-1, 1)])
    R = rot.as_matrix()
    place = lambda p: R @ p + trans
    front_c = place(front_target)
    rear_c = place(rear_target + shift * s_unit)
    daily_front = strike_of(front_c, R @ front_dir) + rng.normal(0, noise, 3)
    daily_rear = strike_of(rear_c, R @ rear_dir) + rng.normal(0, noise, 3)
    daily_body = place(body) + rng.normal(0, noise, 3)
    # The mould sits at the current sideshift; its own frame is placed on the machine.
    mould_rot = Rotation.from_euler("ZXY", [rng.normal(0, 0.05), rng.normal(0, 0.02), rng.normal(0, 0.02)])
    mould_to_machine = lambda p: mould_rot.apply(p) + np.array([0.4, -3.0, 0.2]) + shift * s_unit
    daily_mould = [place(mould_to_machine(p)) + rng.normal(0, noise, 3) for p in mould]

    geometry = dict(front_target=front_target, rear_target=rear_target, rear_dir=rear_dir, front_dir=front_dir,
                    mould_exit=mould_exit, mould_back=mould_back)

    def residuals(params):
        r = Rotation.from_rotvec(params[:3]).as_matrix()
        t = params[3:6]
        sh = params[6] if has_sideshift else 0.0
        fc = target_centre(daily_front, r @ front_dir)
        rc = target_centre(daily_rear, r @ rear_dir)
        return np.concatenate([r @ front_target + t - fc, r @ (rear_target + sh * s_unit) + t - rc,
                               r @ body + t - daily_body])

    start = np.concatenate([rot.as_rotvec() + 0.01, trans + 0.05, [shift + 0.02]])
    fit = least_squares(residuals, start, xtol=1e-15, ftol=1e-15, gtol=1e-15)
    fit_r = Rotation.from_rotvec(fit.x[:3]).as_matrix()
    fit_shift = fit.x[6] if has_sideshift else 0.0

    # Three points span only a plane, so orthogonal_procrustes may answer with a reflection; the
    # mould is fitted with scipy's proper-rotation alignment (Kabsch) instead.
    p = np.array(mould)
    q = np.array(daily_mould)
    pc, qc = p.mean(axis=0), q.mean(axis=0)
    mould_r = Rotation.align_vectors(q - qc, p - pc)[0].as_matrix()
    mould_t = qc - mould_r @ pc

    expected = machine_outputs(fit_r, fit.x[3:6], fit_shift, s_unit, geometry, mould_r, mould_t)
    inputs = [noise, 1.0 if has_sideshift else 0.0, *front_dir, *rear_dir, *front_target, *rear_top_min,
              *rear_top_max, *rear_target, *body, *mould[0], *mould[1], *mould[2], *mould_exit, *mould_back,
              *daily_mould[0], *daily_mould[1], *daily_mould[2], *daily_front, *daily_body, *daily_rear]
    return ["measureup"] + inputs + expected


def measureup_rows():
    rng = np.random.default_rng(135)
    rows = []
    for has_sideshift in (False, True):
        rows.append(measureup_case(rng, has_sideshift, 0.0))
        for _ in range(5):
            rows.append(measureup_case(rng, has_sideshift, 0.0005))
    return rows


# ---- the dual 3D iterative solver ----

def dual3d_case(rng, heading, has_sideshift):
    unit = lambda v: v / np.linalg.norm(v)
    pitch, roll = rng.normal(0, 0.03), rng.normal(0, 0.04)
    body = Rotation.from_euler("ZXY", [-heading, pitch, roll])
    X, Y, Z = (body.apply(e) for e in np.eye(3))
    travel = 0.6 if has_sideshift else 0.0
    sideshift = rng.uniform(0.1, 0.5) if has_sideshift else 0.0
    d = unit(np.array([1.0, 0.02, 0.0])) if has_sideshift else np.zeros(3)
    t = np.array([rng.uniform(-3, -1.5), rng.uniform(4, 7), rng.normal(0, 0.1)])
    rear_dir = unit(np.array([0.0, 0.0, 1.0]) + rng.normal(0, 0.02, 3))
    front_dir = unit(np.array([0.0, 0.0, 1.0]) + rng.normal(0, 0.02, 3))
    mould_exit = np.array([0.3, -1.0, -2.5])
    mould_back = np.array([0.3, 0.5, -2.5])
    origin = np.array([rng.uniform(-30, 30), rng.uniform(5, 40), rng.uniform(-2, 2)])
    to_world = lambda v: X * v[0] + Y * v[1] + Z * v[2]
    rear_c = origin
    front_c = origin + to_world(t - sideshift * d)
    rear_m = strike_of(rear_c, to_world(rear_dir))
    front_m = strike_of(front_c, to_world(front_dir))
    elev = lambda v: np.arcsin(v[2] / np.linalg.norm(v))
    az = np.mod(np.arctan2(Y[0], Y[1]), 2 * np.pi)
    return ["dual3d", travel, sideshift, *t, *d, *rear_dir, *front_dir, *mould_exit, *mould_back, *rear_m, *front_m,
            elev(Y), elev(X), *X, *Y, *Z, *origin, az]


def dual3d_rows():
    rng = np.random.default_rng(123)
    rows = []
    for heading in np.linspace(0.1, 2 * np.pi, 8, endpoint=False):
        for has_sideshift in (False, True):
            rows.append(dual3d_case(rng, heading, has_sideshift))
    return rows


def main():
    os.makedirs(DATA, exist_ok=True)
    write("kalman.csv", kalman_rows())
    write("track.csv", track_rows())
    write("nees.csv", nees_rows())
    write("measureup.csv", measureup_rows())
    write("dual3d.csv", dual3d_rows())


if __name__ == "__main__":
    main()
