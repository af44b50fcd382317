#!/usr/bin/python3
"""Writes the sample site that the simulated paver starts on, once, into this folder:

  sample-road.JXD    a paged surface design of a straight road 300 m long and 16 m wide: a one-way
                     crossfall of 2 % falling to the right of the centreline, and in its profile a
                     +3 % grade, a 120 m crest curve round the intersection point at station 150
                     and a -2 % grade; surface pages of 100 m cut by tools/cut-tin-tiles from a
                     TIN sampled every 5 m along and at -8, -4, 0, 4 and 8 m across, and the
                     boundary linework round the surface
  sample-road.JXL    the road's linework: the centreline as the master alignment (stations 0 to
                     300), the left and right kerb lines at 4 m each side as named alignments
  check-heights.txt  design values at check points computed here from the design's own definition
                     (the triangle planes of the TIN written above): station, offset from the
                     master alignment, easting, northing, elevation and the cross slope (per cent)

Run with Debian's python3 (python3-numpy, python3-scipy):
  /usr/bin/python3 make_sample_site.py
"""
import importlib.util
import math
import os
import struct
import subprocess
import tempfile

import numpy as np
from scipy.spatial import Delaunay

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")

# The grid origin of both files (whole metres, easting and northing); the road lies north-east of it.
ORIGIN_E, ORIGIN_N = 500000, 5400000
CELL = 100

# The centreline: its start (metres east and north of the grid origin), azimuth (degrees clockwise
# from north) and length; stations count from START_STATION.
START_X, START_Y = 20.0, 20.0
AZIMUTH = 60.0
LENGTH = 300.0
START_STATION = 0.0

# The profile: the start level, the grades in and out (per cent), the intersection point's station
# and the length of the vertical curve round it.
START_LEVEL = 100.0
GRADE_IN, GRADE_OUT = 3.0, -2.0
PVI_STATION = 150.0
CURVE_LENGTH = 120.0

CROSSFALL = -2.0  # per cent, towards the right of the centreline
KERB_OFFSET = 4.0
EDGE_OFFSET = 8.0
STATION_STEP = 5.0
OFFSETS = (-EDGE_OFFSET, -KERB_OFFSET, 0.0, KERB_OFFSET, EDGE_OFFSET)


def surface_writer():
    path = os.path.join(ROOT, "testdata", "surface", "make-fixtures.py")
    spec = importlib.util.spec_from_file_location("surface_fixtures", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# --- geometry ----------------------------------------------------------------------------------

def direction():
    az = math.radians(AZIMUTH)
    return (math.sin(az), math.cos(az)), (math.cos(az), -math.sin(az))  # along, right


def local_point(station, offset):
    """Metres east and north of the grid origin of the point `offset` metres right of the
    centreline at the station."""
    (ax, ay), (rx, ry) = direction()
    s = station - START_STATION
    return START_X + s * ax + offset * rx, START_Y + s * ay + offset * ry


def profile(station):
    g1, g2 = GRADE_IN / 100, GRADE_OUT / 100
    pvi_level = START_LEVEL + g1 * (PVI_STATION - START_STATION)
    half = CURVE_LENGTH / 2
    if station <= PVI_STATION - half:
        return START_LEVEL + g1 * (station - START_STATION)
    if station >= PVI_STATION + half:
        return pvi_level + g2 * (station - PVI_STATION)
    x = station - (PVI_STATION - half)
    return pvi_level - g1 * half + g1 * x + (g2 - g1) / (2 * CURVE_LENGTH) * x * x


def road_level(station, offset):
    return profile(station) + CROSSFALL / 100 * offset


def stations():
    count = int(round(LENGTH / STATION_STEP))
    return [START_STATION + i * STATION_STEP for i in range(count + 1)]


# --- the surface -------------------------------------------------------------------------------

def road_surface():
    xy, z = [], []
    for s in stations():
        for o in OFFSETS:
            xy.append(local_point(s, o))
            z.append(road_level(s, o))
    xy = np.array(xy)
    return xy, np.array(z), Delaunay(xy)


def tin_level(xy, z, tri, x, y):
    """The level of the triangle plane under the local point, from the triangulation written."""
    simplex = int(tri.find_simplex([(x, y)])[0])
    if simplex < 0:
        return None
    t = tri.transform[simplex]
    b = t[:2].dot(np.array([x, y]) - t[2])
    weights = np.append(b, 1 - b.sum())
    return float(weights.dot(z[tri.simplices[simplex]]))


# --- container bytes ---------------------------------------------------------------------------

def name_bytes(text):
    return struct.pack("<H", len(text)) + b"".join(struct.pack("<H", ord(c)) for c in text)


def paged_index():
    """The index stream of a paged surface design, version 1.4, with one surface (0)."""
    b = b"VKQINDEX" + bytes([1, 4]) + struct.pack("<iiH", ORIGIN_E, ORIGIN_N, CELL)
    b += struct.pack("<H", 1) + bytes([0]) + struct.pack("<HH", 0, 0) + name_bytes("Sample road")
    return b + struct.pack("<H", 0)


def linework_header(names):
    """The header of a linework container, version 1.4, with its named-alignment list: (identifier,
    flags, name) each; flag bit 0 marks the master alignment."""
    b = b"VKQINDEX" + bytes([1, 4]) + struct.pack("<iiH", ORIGIN_E, ORIGIN_N, CELL) + bytes([1])
    b += struct.pack("<H", len(names))
    for identifier, flags, name in names:
        b += struct.pack("<HBH", identifier, flags, len(name)) + b"".join(struct.pack("<H", ord(c)) for c in name)
    return b


def polyline_stream(points, identifier=0):
    """A linework stream, version 5, in the grid origin's frame: one polyline through (x, y,
    station, level) points (metres from the grid origin), with levels and stations, and the
    identifier of a named alignment when one is given."""
    flags = 0x01 | 0x02 | (0x04 if identifier else 0)
    b = b"VKQLINES" + bytes([0, 5]) + struct.pack("<ii", ORIGIN_E, ORIGIN_N)
    b += bytes([1, flags])
    if identifier:
        b += struct.pack("<H", identifier)
    b += bytes([2, 9]) + bytes(17) + struct.pack("<H", len(points))
    for x, y, station, level in points:
        b += struct.pack("<iii", round(x * 10000), round(y * 10000), round(level * 10000)) + struct.pack("<d", station)
    return b + bytes([8, 0])


def flat_container(header, pages):
    """Index offset, header stream, pages, then the index: tag, count, (name, offset, size) each."""
    body = bytearray(struct.pack("<I", 0))
    header_offset = len(body)
    body += header
    offsets = []
    for _, data in pages:
        offsets.append(len(body))
        body += data
    struct.pack_into("<I", body, 0, len(body))
    body += b"VKQINDEX" + struct.pack("<I", len(pages) + 1)
    body += name_bytes("header") + struct.pack("<II", header_offset, len(header))
    for (name, data), offset in zip(pages, offsets):
        body += name_bytes(name) + struct.pack("<II", offset, len(data))
    return bytes(body)


# --- the files ---------------------------------------------------------------------------------

def line_along(offset):
    points = []
    for s in stations():
        x, y = local_point(s, offset)
        points.append((x, y, s, road_level(s, offset)))
    return points


def write_surface(path, xy, z, tri):
    # The cross-lines at the road's two ends are straight: the triangulation closes the hull
    # along them with triangles of no area, which the surface leaves out.
    corners = xy[tri.simplices]
    areas = np.abs(np.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0])) / 2
    keep = areas > 1e-9
    with tempfile.TemporaryDirectory() as folder:
        tin = os.path.join(folder, "road.tin")
        surface_writer().write_tin(tin, xy, z, tri, keep, 8, 8, 4, 4, 0, quirks=False, origin=(ORIGIN_N, ORIGIN_E))
        tiles = os.path.join(folder, "tiles")
        os.mkdir(tiles)
        cutter = os.path.join(ROOT, "tools", "cut-tin-tiles")
        subprocess.run([cutter, tin, tiles, "--cell", str(CELL), "--origin", str(ORIGIN_E), str(ORIGIN_N),
                        "--surface", "0"], check=True)
        pages = []
        for name in sorted(os.listdir(tiles)):
            with open(os.path.join(tiles, name), "rb") as f:
                pages.append((name, f.read()))
    left, right = line_along(-EDGE_OFFSET), line_along(EDGE_OFFSET)
    boundary = left + right[::-1] + left[:1]
    pages.append(("BOUNDARY-0.LWK", polyline_stream(boundary)))
    with open(path, "wb") as out:
        out.write(flat_container(paged_index(), pages))


def write_linework(path):
    names = [(1, 1, "Centreline"), (2, 0, "Left kerb"), (3, 0, "Right kerb")]
    pages = [("ALIGNMENT-1.LWK", polyline_stream(line_along(0.0), 1)),
             ("ALIGNMENT-2.LWK", polyline_stream(line_along(-KERB_OFFSET), 2)),
             ("ALIGNMENT-3.LWK", polyline_stream(line_along(KERB_OFFSET), 3))]
    with open(path, "wb") as out:
        out.write(flat_container(linework_header(names), pages))


def checks(xy, z, tri):
    cases = [(20, 0, "first grade, on the centreline"), (60, -3.0, "first grade, left lane"),
             (120, 2.0, "crest curve, right lane"), (150, 0, "crest curve, the intersection point"),
             (175, -1.5, "crest curve, left lane"), (230, 3.5, "last grade, right lane"),
             (280, 0, "last grade, on the centreline")]
    rows = []
    for station, offset, what in cases:
        x, y = local_point(station, offset)
        level = tin_level(xy, z, tri, x, y)
        # The cross slope of the triangle plane under the point, across the alignment to the right.
        step = 0.01
        xr, yr = local_point(station, offset + step)
        slope = (tin_level(xy, z, tri, xr, yr) - level) / step * 100
        rows.append((station, offset, ORIGIN_E + x, ORIGIN_N + y, level, slope, what))
    return rows


def main():
    xy, z, tri = road_surface()
    write_surface(os.path.join(HERE, "sample-road.JXD"), xy, z, tri)
    write_linework(os.path.join(HERE, "sample-road.JXL"))
    with open(os.path.join(HERE, "check-heights.txt"), "w") as out:
        out.write("# station offset easting northing elevation cross-slope(%), then what the point is\n")
        for station, offset, east, north, level, slope, what in checks(xy, z, tri):
            out.write("%.3f %+.3f %.6f %.6f %.6f %+.4f %s\n" % (station, offset, east, north, level, slope, what))


if __name__ == "__main__":
    main()
