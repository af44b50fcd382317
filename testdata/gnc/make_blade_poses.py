#!/usr/bin/python3
# Writes blade_poses.txt: blade poses made with scipy's Rotation, the antenna or target positions
# and the angle readings each pose gives, for the 3D blade estimators' tests. The tests check that
# the estimators recover the axes and the origin; CI never runs this script.
#
#   /usr/bin/python3 testdata/gnc/make_blade_poses.py   (Debian python3-scipy)
#
# Frames: x right, y forward, z up; heading psi clockwise from +y, so the machine frame is a turn
# of -psi about z, then the machine pitch about x. Blade readings: cross slope asin(X.z), blade
# pitch asin(Y.z), rotation acos(X . f) - pi/2 with f the machine's forward axis.

import math
import os

import numpy as np
from scipy.spatial.transform import Rotation

HERE = os.path.dirname(os.path.abspath(__file__))
SPACING = 1.5  # metres between the positions that build the heading track


def machine(psi, phi):
    return Rotation.from_euler("ZX", [-psi, phi])


def fmt(v):
    return " ".join("%.17g" % x for x in v)


def reading(value, present):
    return "%.17g" % value if present else "none"


def case(out, name, kind, psi, phi, blade, origin, o, sensors, laser=None, o1=None):
    R = blade.as_matrix()
    X, Y, Z = R[:, 0], R[:, 1], R[:, 2]
    f = machine(psi, phi).as_matrix()[:, 1]
    angles = {
        "cross": math.asin(X[2]),
        "pitch": math.asin(Y[2]),
        "machine": phi,
        "rotation": math.acos(np.dot(X, f)) - math.pi / 2,
    }
    out.write("case %s\nkind %s\nheading %.17g\no %s\n" % (name, kind, psi, fmt(o)))
    if o1 is not None:
        out.write("o1 %s\n" % fmt(o1))
    out.write("angles %s\n" % " ".join("%s %s" % (k, reading(angles[k], k in sensors)) for k in
                                       ("cross", "pitch", "machine", "rotation")))
    d, axis = (0.0, np.array([0.0, 0.0, 1.0])) if laser is None else laser
    if laser is not None:
        out.write("laser %.17g %s\n" % (d, fmt(axis)))
    h = np.array([math.sin(psi), math.cos(psi), 0.0])
    steps = 3
    for k in range(steps):
        O = origin + h * SPACING * (k - steps + 1)
        out.write("position %s\n" % fmt(O + R @ (np.array(o) + d * axis)))
        if o1 is not None:
            out.write("position1 %s\n" % fmt(O + R @ np.array(o1)))
    out.write("x %s\ny %s\nz %s\norigin %s\n\n" % (fmt(X), fmt(Y), fmt(Z), fmt(origin)))


def main():
    origin = np.array([1203.25, 884.5, 101.75])
    o = [0.4, -0.3, 2.6]
    with open(os.path.join(HERE, "blade_poses.txt"), "w") as out:
        out.write("# Made by make_blade_poses.py with scipy %s; do not edit.\n\n" % __import__("scipy").__version__)
        # Level, north: the axes are the design axes.
        case(out, "level_north", "gps", 0.0, 0.0, machine(0.0, 0.0), origin, o, set())
        # No rotation or blade pitch sensor: the blade rolls about the machine's forward axis.
        psi, phi = 0.7, 0.04
        case(out, "rolled_pitched_gps", "gps", psi, phi, machine(psi, phi) * Rotation.from_euler("Y", 0.05),
             origin, o, {"cross", "machine"})
        # Rotation and blade pitch sensors: the blade turned, pitched and rolled against the machine.
        psi, phi = 2.2, -0.03
        blade = machine(psi, phi) * Rotation.from_euler("ZXY", [-0.12, 0.06, -0.04])
        case(out, "rotated_gps", "gps", psi, phi, blade, origin, o, {"cross", "pitch", "machine", "rotation"})
        case(out, "rotated_target", "zwj", psi, phi, blade, origin, o, {"cross", "pitch", "machine", "rotation"})
        # A laser on the mast moves the antenna 0.12 m along the mast.
        psi, phi = 4.0, 0.02
        blade = machine(psi, phi) * Rotation.from_euler("ZXY", [0.08, -0.02, 0.03])
        case(out, "laser_gps", "gps", psi, phi, blade, origin, o, {"cross", "pitch", "machine", "rotation"},
             laser=(0.12, np.array([0.0, 0.0, 1.0])))
        # Two antennas across the blade, blade pitch known.
        o0, o1 = [-1.4, 0.1, 2.2], [1.5, 0.1, 2.3]
        psi, phi = 5.5, 0.03
        blade = machine(psi, phi) * Rotation.from_euler("Y", -0.06)
        case(out, "dual_pitched", "dual", psi, phi, blade, origin, o0, {"cross", "machine"}, o1=o1)
        # Two antennas, a rotation sensor and no blade pitch: the up axis comes from the baseline.
        psi, phi = 1.1, -0.02
        blade = machine(psi, phi) * Rotation.from_euler("YZ", [0.05, -0.1])
        case(out, "dual_rotated", "dual", psi, phi, blade, origin, o0, {"machine", "rotation"}, o1=o1)


if __name__ == "__main__":
    main()
