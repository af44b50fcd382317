#!/usr/bin/python3
"""Writes the TIN fixtures of the surface tests: Delaunay triangulations (scipy.spatial) of random
points, as TIN files in every combination of coordinate, value, vertex-number and
triangle-number size, with some triangles listed counter-clockwise and two zero-width triangles
added, and a targets file whose triangle for each random target scipy finds on its own; then the
surface tiles of two of them, 100 m a tile, cut by tools/cut-tin-tiles into tiles-convex/ and
tiles-hole/.

Run with Debian's python3 (python3-scipy): /usr/bin/python3 make-fixtures.py
"""
import itertools
import os
import struct
import subprocess

import numpy as np
from scipy.spatial import Delaunay

HERE = os.path.dirname(os.path.abspath(__file__))
ORIGIN_N, ORIGIN_E = 6700000.0, 512000.0
NO_NEIGHBOUR = {2: 0xFFFF, 4: 0xFFFFFFFF}
PACK = {2: "<H", 4: "<I"}
FLOAT = {4: "<f", 8: "<d"}


def points(count, seed):
    rng = np.random.default_rng(seed)
    # Multiples of 1/64 below 2^12: exact in float32, so every size combination holds one surface.
    xy = np.round(rng.uniform(0, 400, size=(count, 2)) * 64) / 64
    z = np.round((120 + 0.03 * xy[:, 0] - 0.02 * xy[:, 1] + rng.uniform(-1, 1, count)) * 64) / 64
    return xy, z


def surface(count, seed, hole):
    xy, z = points(count, seed)
    tri = Delaunay(xy)
    keep = np.ones(len(tri.simplices), dtype=bool)
    if hole:
        centres = xy[tri.simplices].mean(axis=1)
        keep = np.hypot(centres[:, 0] - 200, centres[:, 1] - 200) > 70
    return xy, z, tri, keep


def header(csize, vsize, nsize, tsize, extents, tables, origin=(ORIGIN_N, ORIGIN_E)):
    head = bytearray(149)
    head[2:22] = b"QZJ TIN DTM FILE\0\0\0\0"
    head[54] = head[55] = head[56] = 1
    struct.pack_into("<6d", head, 57, *origin, *extents)
    head[105:109] = bytes([csize, vsize, nsize, tsize])
    offset = 109
    for table_offset, count, record in tables:
        struct.pack_into("<IIH", head, offset, table_offset, count, record)
        offset += 10
    return bytes(head)


def write_tin(path, xy, z, tri, keep, csize, vsize, nsize, tsize, pad, quirks=True, origin=(ORIGIN_N, ORIGIN_E)):
    """xy are metres east and north of origin (northing, easting). quirks: turn a third of the
    triangles clockwise and add two zero-width ones, as the reader's tests want; off, the file
    holds scipy's triangulation as it stands."""
    index = {old: new for new, old in enumerate(np.flatnonzero(keep))}
    triangles = []
    for number, old in enumerate(np.flatnonzero(keep)):
        v = [int(i) + 1 for i in tri.simplices[old]]
        n = [index.get(int(m), -1) if m >= 0 else -1 for m in tri.neighbors[old]]
        n = [NO_NEIGHBOUR[tsize] if m < 0 else m + 1 for m in n]
        if quirks and number % 3 == 0:  # scipy lists them counter-clockwise; turn a third round
            v = [v[0], v[2], v[1]]
            n = [n[0], n[2], n[1]]
        triangles.append((v, n))
    # Zero-width triangles: one on the boundary (counted among the edge triangles), one inside.
    if quirks:
        triangles.insert(5, ([3, 3, 7], [1, NO_NEIGHBOUR[tsize], 2]))
        triangles.insert(9, ([4, 8, 8], [1, 2, 3]))
    edge = [i + 1 for i, (_, n) in enumerate(triangles) if NO_NEIGHBOUR[tsize] in n]

    vrec = 2 * csize + vsize + pad
    trec = 3 * nsize + 3 * tsize + pad
    erec = tsize + pad
    voff = 149 + 7
    toff = voff + vrec * len(z)
    eoff = toff + trec * len(triangles)
    world_e = xy[:, 0] + origin[1]
    world_n = xy[:, 1] + origin[0]
    extents = (world_n.min(), world_e.min(), world_n.max(), world_e.max())
    body = bytearray(header(csize, vsize, nsize, tsize, extents,
                            [(voff, len(z), vrec), (toff, len(triangles), trec), (eoff, len(edge), erec)],
                            origin))
    body += b"\0" * 7
    for (e, n), h in zip(xy, z):
        body += struct.pack(FLOAT[csize], n) + struct.pack(FLOAT[csize], e) + struct.pack(FLOAT[vsize], h)
        body += b"\xAA" * pad
    for v, n in triangles:
        body += b"".join(struct.pack(PACK[nsize], i) for i in v)
        body += b"".join(struct.pack(PACK[tsize], i) for i in n)
        body += b"\xAA" * pad
    for number in edge:
        body += struct.pack(PACK[tsize], number) + b"\xAA" * pad
    with open(path, "wb") as out:
        out.write(body)


def write_targets(path, xy, tri, keep, seed):
    rng = np.random.default_rng(seed)
    targets = np.round(rng.uniform(-30, 430, size=(300, 2)) * 64) / 64
    found = tri.find_simplex(targets)
    with open(path, "w") as out:
        out.write("# easting northing (world) and the vertex numbers of scipy's triangle, 0 0 0 for none\n")
        for (x, y), s in zip(targets, found):
            v = sorted(int(i) + 1 for i in tri.simplices[s]) if s >= 0 and keep[s] else [0, 0, 0]
            out.write("%.6f %.6f %d %d %d\n" % (x + ORIGIN_E, y + ORIGIN_N, *v))


def main():
    xy, z, tri, keep = surface(80, 1, hole=False)
    for number, (csize, vsize, nsize, tsize) in enumerate(itertools.product((4, 8), (4, 8), (2, 4), (2, 4))):
        name = "delaunay-c%d-v%d-n%d-t%d.tin" % (csize, vsize, nsize, tsize)
        write_tin(os.path.join(HERE, name), xy, z, tri, keep, csize, vsize, nsize, tsize, 3 * (number % 2))
    write_targets(os.path.join(HERE, "delaunay.targets"), xy, tri, keep, 2)
    xy, z, tri, keep = surface(400, 3, hole=True)
    write_tin(os.path.join(HERE, "delaunay-hole.tin"), xy, z, tri, keep, 8, 8, 4, 4, 0)
    write_targets(os.path.join(HERE, "delaunay-hole.targets"), xy, tri, keep, 4)
    cutter = os.path.join(HERE, "..", "..", "tools", "cut-tin-tiles")
    for tin, folder, surface_id in (("delaunay-c8-v8-n4-t4.tin", "tiles-convex", 0), ("delaunay-hole.tin", "tiles-hole", 2)):
        subprocess.run([cutter, os.path.join(HERE, tin), os.path.join(HERE, folder), "--cell", "100",
                        "--surface", str(surface_id)], check=True)


if __name__ == "__main__":
    main()
