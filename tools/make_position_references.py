#!/usr/bin/python3
"""Writes testdata/position/blade_basis.csv: reference blade frames for the blade basis solver.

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
"""
import csv
import itertools
import os

import numpy as np
from scipy.spatial.transform import Rotation

NONE = 1e308
OUT = os.path.join(os.path.dirname(__file__), "..", "testdata", "position", "blade_basis.csv")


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


if __name__ == "__main__":
    main()
