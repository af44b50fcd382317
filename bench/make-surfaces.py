#!/usr/bin/python3
"""Writes the surfaces of the surface benchmark into a folder (the benchmark runs it once and keeps
what it wrote):

  surface.tin    a Delaunay triangulation (scipy.spatial) of 500,000 random points on a 2 km
                 square, about 1,000,000 triangles, as a TIN file (double coordinates, 4-byte
                 numbers);
  surface.off    the same vertices and triangles as an OFF file, for the comparison's mesh reader;
  surface.xyz    the points, one "x y z" line each (local coordinates), for the comparison's
                 triangulation;
  tiles/         the largest tiles the tile format holds (its 16-bit counts: about 43,000
                 triangles and 65,000 edges), two side by side, cut by tools/cut-tin-tiles.

  /usr/bin/python3 bench/make-surfaces.py FOLDER
"""
import os
import struct
import subprocess
import sys

import numpy as np
from scipy.spatial import Delaunay

ORIGIN_N, ORIGIN_E = 6700000.0, 512000.0
NO_NEIGHBOUR = 0xFFFFFFFF


def hilbert_order(xy, side, bits=16):
    """Indices that sort points along a Hilbert curve over the square [0, side)^2."""
    n = 1 << bits
    x = np.clip((xy[:, 0] / side * n).astype(np.int64), 0, n - 1)
    y = np.clip((xy[:, 1] / side * n).astype(np.int64), 0, n - 1)
    d = np.zeros(len(xy), dtype=np.int64)
    s = n // 2
    while s > 0:
        rx = (x & s) > 0
        ry = (y & s) > 0
        d += s * s * ((3 * rx) ^ ry)
        # Rotate the quadrant.
        flip = ~ry
        swap_x = np.where(flip & rx, n - 1 - x, x)
        swap_y = np.where(flip & rx, n - 1 - y, y)
        x, y = np.where(flip, swap_y, swap_x), np.where(flip, swap_x, swap_y)
        s //= 2
    return np.argsort(d, kind="stable")


def write_tin(path, xy, z, simplices, neighbours):
    count = len(simplices)
    vrec, trec, erec = 24, 24, 4
    voff = 149
    toff = voff + vrec * len(z)
    edge = np.flatnonzero((neighbours < 0).any(axis=1)) + 1
    eoff = toff + trec * count
    head = bytearray(149)
    head[2:22] = b"QZJ TIN DTM FILE\0\0\0\0"
    head[54] = head[55] = head[56] = 1
    world_e = xy[:, 0] + ORIGIN_E
    world_n = xy[:, 1] + ORIGIN_N
    struct.pack_into("<6d", head, 57, ORIGIN_N, ORIGIN_E, world_n.min(), world_e.min(), world_n.max(), world_e.max())
    head[105:109] = bytes([8, 8, 4, 4])
    struct.pack_into("<IIHIIHIIH", head, 109, voff, len(z), vrec, toff, count, trec, eoff, len(edge), erec)
    vertices = np.empty((len(z), 3), dtype="<f8")
    vertices[:, 0] = xy[:, 1]
    vertices[:, 1] = xy[:, 0]
    vertices[:, 2] = z
    triangles = np.empty((count, 6), dtype="<u4")
    triangles[:, :3] = simplices + 1
    triangles[:, 3:] = np.where(neighbours < 0, NO_NEIGHBOUR, neighbours + 1)
    with open(path, "wb") as out:
        out.write(bytes(head))
        out.write(vertices.tobytes())
        out.write(triangles.tobytes())
        out.write(edge.astype("<u4").tobytes())


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(11)
    xy = rng.uniform(0, 2000, size=(500000, 2))
    # Vertices and triangles listed along a Hilbert curve, as a design program that writes a
    # surface region by region lists them; both readers get the same order.
    xy = xy[hilbert_order(xy, 2000)]
    z = 300 + 0.01 * xy[:, 0] - 0.02 * xy[:, 1] + rng.uniform(-0.5, 0.5, len(xy))
    tri = Delaunay(xy)
    order = hilbert_order(xy[tri.simplices].mean(axis=1), 2000)
    renumber = np.empty(len(order), dtype=np.int64)
    renumber[order] = np.arange(len(order))
    simplices = tri.simplices[order]
    neighbours = tri.neighbors[order]
    neighbours = np.where(neighbours < 0, -1, renumber[np.maximum(neighbours, 0)])
    write_tin(os.path.join(folder, "surface.tin"), xy, z, simplices, neighbours)
    with open(os.path.join(folder, "surface.off"), "w") as out:
        out.write("OFF\n%d %d 0\n" % (len(z), len(simplices)))
        np.savetxt(out, np.column_stack([xy, z]), fmt="%.6f")
        np.savetxt(out, np.column_stack([np.full(len(simplices), 3), simplices]), fmt="%d")
    np.savetxt(os.path.join(folder, "surface.xyz"), np.column_stack([xy, z]), fmt="%.6f")

    # About 21,000 points a 100 m tile: 42,000 triangles and 63,000 edges, under the 16-bit counts.
    small = rng.uniform(0, 1, size=(42000, 2)) * [200, 100]
    small_z = 50 + rng.uniform(-0.2, 0.2, len(small))
    small_tri = Delaunay(small)
    tin = os.path.join(folder, "tile-source.tin")
    write_tin(tin, small, small_z, small_tri.simplices, small_tri.neighbors)
    cutter = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "cut-tin-tiles")
    subprocess.run([cutter, tin, os.path.join(folder, "tiles"), "--cell", "100"], check=True)


if __name__ == "__main__":
    main()
