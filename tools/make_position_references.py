#!/usr/bin/python3
"""Writes the position references under testdata/position.

blade_basis.csv: reference blade frames for the blade basis solver.

Each case starts from a true attitude built with scipy's Rotation: the machine frame from its
heading, pitch and roll, the blade turned about the machine's up axis by the blade rotation and
tilted about its own X axis. From that frame it derives what the sensors would report (the
direction of travel, the cross slope and blade pitch as elevation angles, the antenna baseline in
the site frame for a given blade-frame baseline) and records the true axes, heading, blade pitch
and the roll of the plane through X and the direction of travel as the expected solution.
CI never runs this script; run it by hand after changing a case and check the file in.

Columns: kind (one or two), machine pitch input, blade pitch input, cross slope input, rotation
input, forward (3), site baseline (3), reference a, b, c; then heading, X (3), Y (3), Z (3),
normal (3), blade roll, blade pitch, machine pitch. 1e308 marks an absent input.

laser_offset.csv: the laser receiver's sensing-offset compensation. The receiver has two faces
at right angles, turned by its orientation about the mast; each face senses the plane 0.05207 m
off its centre along the face direction, which raises the strike by that offset's component along
the plane normal over the mast's. A face seen at more than 73 degrees from the line of sight to
the transmitter is not used; otherwise the two are blended by how squarely each faces it.
Columns: antenna (3), transmitter (3), X (3), Y (3), Z (3), plane normal (3), receiver orientation
(degrees clockwise from north), compensation.

blade_tips.csv: the blade tips of the test dozer (a 3 m blade, both antennas 0.2 m in from the
tips and 2 m above the cutting edge) on two receivers, standing with the blade rolled: the master
and slave antenna positions and the tips that the true frame puts below them. Columns: master (3),
slave (3), left tip (3), right tip (3).
"""
import csv
import itertools
import os

import numpy as np
from scipy.spatial.transform import Rotation

NONE = 1e308
DATA = os.path.join(os.path.dirname(__file__), "..", "testdata", "position")
OUT = os.path.join(DATA, "blade_basis.csv")
LASER_OUT = os.path.join(DATA, "laser_offset.csv")
TIPS_OUT = os.path.join(DATA, "blade_tips.csv")
FACE_OFFSET = 0.05207


def machine_frame(heading, pitch, roll):
    # Site frame x east, y north, z up; the heading turns clockwise from north (about -z), the
    # pitch raises the nose (about the machine's x), the roll lowers the right side (about y).
    return Rotation.from_euler("ZXY", [-heading, pitch, roll])


def blade_frame(machine, rotation, tilt):
    # A positive rotation swings the right tip backwards: about the machine's up axis by -rotation.
    return machine * Rotation.from_euler("ZX", [-rotation, tilt])


def elevation(v):
    return float(np.arcsin(v[2] / np.linalg.norm(v)))


def heading_of(v):
    return float(np.mod(np.pi / 2 - np.arctan2(v[1], v[0]), 2 * np.pi))


def roll_of(x, forward):
    # The rise, per horizontal metre to the left of travel, of the plane through X and forward.
    n = np.cross(x, forward)
    n /= np.linalg.norm(n)
    h = forward[:2] / np.linalg.norm(forward[:2])
    left = np.array([-h[1], h[0]])
    return n, float(np.arctan(-(left @ n[:2]) / n[2]))


def case(kind, heading, pitch, roll, rotation, tilt, pitch_given, rotation_given, baseline):
    machine = machine_frame(heading, pitch, roll)
    blade = blade_frame(machine, rotation, tilt)
    X, Y, Z = (blade.apply(e) for e in np.eye(3))
    forward = machine.apply([0.0, 1.0, 0.0])
    if pitch_given:
        forward_input = np.array([forward[0], forward[1], 0.0])
        machine_pitch = pitch
    else:
        forward_input = forward
        machine_pitch = NONE
    blade_pitch = elevation(Y) if tilt != 0 else NONE
    cross_slope = elevation(X)
    rotation_input = rotation if rotation_given else NONE
    if kind == "one":
        site_baseline = [NONE] * 3
        reference = [0.0, 0.0, 0.0]
    else:
        a, b, c = baseline
        site_baseline = list(a * X + b * Y + c * Z)
        reference = list(baseline)
    normal, blade_roll = roll_of(X, forward)
    return ([kind, machine_pitch, blade_pitch, cross_slope, rotation_input] + list(forward_input) +
            site_baseline + reference + [heading_of(forward)] + list(X) + list(Y) + list(Z) + list(normal) +
            [blade_roll, elevation(Y), pitch])


def main():
    rows = []
    headings = [0.3, 2.0, 4.5]
    pitches = [-0.15, 0.0, 0.1]
    rolls = [-0.08, 0.05]
    # One sensor: the direction of travel lies in the blade plane unless the blade is tilted
    # (then the blade pitch sensor reports it); without a rotation reading the blade is square.
    for heading, pitch, roll, (rotation, given), tilt, pitch_given in itertools.product(
            headings, pitches, rolls, [(0.0, False), (-0.3, True), (0.25, True)], [0.0, 0.12], [False, True]):
        rows.append(case("one", heading, pitch, roll, rotation, tilt, pitch_given, given, None))
    # Two antennas: the baseline fixes the blade whatever its rotation; a rotation reading then
    # fixes the direction of travel against the blade.
    for heading, pitch, roll, (rotation, given), tilt, baseline in itertools.product(
            headings, pitches, rolls, [(0.2, False), (-0.3, True), (0.25, True)], [0.0, 0.12],
            [(2.8, 0.25, 0.35), (1.6, -0.4, -0.2)]):
        rows.append(case("two", heading, pitch, roll, rotation, tilt, False, given, baseline))
    with open(OUT, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        for row in rows:
            writer.writerow([row[0]] + [repr(float(v)) for v in row[1:]])


def laser_offset(antenna, transmitter, axes, normal, orientation_degrees):
    x, y, z = axes
    sight = np.asarray(transmitter[:2], dtype=float) - np.asarray(antenna[:2], dtype=float)
    if np.linalg.norm(sight) < 1e-9:
        return 0.0
    sight /= np.linalg.norm(sight)
    # The faces turn with the receiver; its orientation is clockwise from north, so about -Z.
    turn = -np.radians(orientation_degrees)
    faces = [np.cos(turn) * x + np.sin(turn) * y, np.cos(turn) * y - np.sin(turn) * x]
    values, weights = [], []
    for face in faces:
        along = float(sight @ face[:2])
        usable = along ** 2 / float(face[:2] @ face[:2]) >= np.sin(np.radians(17.0)) ** 2
        value = float((FACE_OFFSET * face) @ normal / (z @ normal))
        values.append(-value if along < 0 else value)
        weights.append((usable, abs(along)))
    (first_usable, w), (second_usable, d) = weights
    if not first_usable:
        return values[1]
    if not second_usable:
        return values[0]
    return d / (d + w) * values[1] + w / (d + w) * values[0]


def laser_cases():
    rows = []
    rng = np.random.default_rng(20081007)
    normals = [np.array([0.0, 0.0, 1.0])]
    for grade, cross in [(0.02, -0.01), (-0.05, 0.03)]:
        n = np.array([-grade, -cross, 1.0])
        normals.append(n / np.linalg.norm(n))
    for i in range(36):
        heading, pitch, roll = rng.uniform(0, 2 * np.pi), rng.uniform(-0.2, 0.2), rng.uniform(-0.15, 0.15)
        frame = machine_frame(heading, pitch, roll)
        axes = [frame.apply(e) for e in np.eye(3)]
        antenna = rng.uniform(-50, 50, 3)
        transmitter = rng.uniform(-200, 200, 3)
        transmitter[2] = 0.0
        orientation = [0.0, 30.0, 135.0, -60.0][i % 4]
        normal = normals[i % 3]
        rows.append(list(antenna) + list(transmitter) + [c for a in axes for c in a] + list(normal) +
                    [orientation, laser_offset(antenna, transmitter, axes, normal, orientation)])
    # Faces edge-on to the line of sight, and a transmitter straight above the antenna.
    level = [np.array([1.0, 0, 0]), np.array([0, 1.0, 0]), np.array([0, 0, 1.0])]
    for transmitter in ([10.0, 0.2, 0.0], [0.3, 20.0, 0.0], [0.0, 0.0, 0.0]):
        rows.append([0.0, 0.0, 0.0] + transmitter + [c for a in level for c in a] + list(normals[1]) +
                    [0.0, laser_offset([0.0, 0.0, 0.0], transmitter, level, normals[1], 0.0)])
    with open(LASER_OUT, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        for row in rows:
            writer.writerow(["laser"] + [repr(float(v)) for v in row])


def tip_cases():
    rows = []
    rng = np.random.default_rng(9117)
    for heading, roll in itertools.product([0.3, 2.0, 4.5], [-0.06, 0.0, 0.04]):
        frame = machine_frame(heading, 0.0, roll)
        master = rng.uniform(-500, 500, 3)
        slave = master + frame.apply([2.6, 0.0, 0.0])
        left = master + frame.apply([-0.2, 0.0, -2.0])
        right = master + frame.apply([2.8, 0.0, -2.0])
        rows.append(list(master) + list(slave) + list(left) + list(right))
    with open(TIPS_OUT, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        for row in rows:
            writer.writerow(["tips"] + [repr(float(v)) for v in row])


if __name__ == "__main__":
    main()
    laser_cases()
    tip_cases()
