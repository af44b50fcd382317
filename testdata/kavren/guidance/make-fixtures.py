#!/usr/bin/python3
"""Writes the surface pages of the paving guidance tests: a plane 200 m square,
z = 100 + 0.02 x - 0.01 y (x east, y north of the grid origin 600000 E 5200000 N), triangulated
on a 20 m grid by scipy.spatial and cut by tools/cut-tin-tiles into 2 x 2 pages of 100 m
(plane-tiles/). Any triangulation of a plane gives the same design planes, so the tests' planes
can be worked out by hand.

Run with Debian's python3 (python3-scipy): /usr/bin/python3 make-fixtures.py
"""
import importlib.util
import os
import subprocess
import tempfile

import numpy as np
from scipy.spatial import Delaunay

HERE = os.path.dirname(os.path.abspath(__file__))
ORIGIN_E, ORIGIN_N = 600000.0, 5200000.0


def surface_writer():
    path = os.path.join(HERE, "..", "..", "surface", "make-fixtures.py")
    spec = importlib.util.spec_from_file_location("surface_fixtures", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    grid = np.arange(0, 201, 20, dtype=float)
    xy = np.array([(x, y) for y in grid for x in grid])
    z = 100 + 0.02 * xy[:, 0] - 0.01 * xy[:, 1]
    tri = Delaunay(xy)
    keep = np.ones(len(tri.simplices), dtype=bool)
    writer = surface_writer()
    with tempfile.TemporaryDirectory() as folder:
        tin = os.path.join(folder, "plane.tin")
        writer.write_tin(tin, xy, z, tri, keep, 8, 8, 4, 4, 0, quirks=False, origin=(ORIGIN_N, ORIGIN_E))
        cutter = os.path.join(HERE, "..", "..", "..", "tools", "cut-tin-tiles")
        subprocess.run([cutter, tin, os.path.join(HERE, "plane-tiles"), "--cell", "100", "--origin",
                        str(int(ORIGIN_E)), str(int(ORIGIN_N)), "--surface", "0"], check=True)


if __name__ == "__main__":
    main()
