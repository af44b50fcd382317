#!/usr/bin/python3
"""Writes the sample site that training mode starts on, once, into this folder:

  sample-plane.YVQ   a dual-slope plane with a square boundary
  sample-mound.VQY   a TIN of a gentle mound (scipy's Delaunay triangulation)
  sample-road.SDR    an SDR33 road: straight, entry spiral, arc, exit spiral, straight, with a
                     crest curve in its profile and a 3.5 m lane at -2 % each side
  sample-site.dxf    a site plan (R12) to lay under the designs: the plane's boundary, the road's
                     centreline and edges, contours of the mound and a few labels
  check-heights.txt  design elevations at check points, computed here from each design's own
                     definition (the plane's formula, the triangle planes, the road's geometry
                     integrated from its curvature), for the tests that load the files above

Run with Debian's python3 (python3-numpy, python3-scipy, python3-ezdxf):
  /usr/bin/python3 make_sample_site.py
"""
import importlib.util
import math
import os

import ezdxf
import numpy as np
from scipy.integrate import quad
from scipy.spatial import Delaunay

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")

# The site: every design lies around this point (world metres, north and east).
SITE_N, SITE_E = 6100000.0, 480000.0

# The plane: mainfall rising towards azimuth 30 degrees at 1 degree, cross slopes rising away
# from the mainfall line at 0.5 degree on the left and 0.3 degree on the right; a 300 m square.
PLANE = dict(n=SITE_N, e=SITE_E, z=100.0, azimuth=30.0, mainfall=1.0, left=0.5, right=0.3)
PLANE_HALF = 150.0

# The mound: 3 m high, 40 m wide (one standard deviation), on a 100 m base at 100 m.
MOUND_BASE, MOUND_HEIGHT, MOUND_SIGMA = 100.0, 3.0, 40.0

# The road, in metres and degrees.
ROAD_START = dict(station=0.0, azimuth=60.0, n=SITE_N - 120.0, e=SITE_E - 160.0)
ROAD_RADIUS = 200.0  # positive: the curve turns right
ROAD_ELEMENTS = [("straight", 100.0), ("entry", 40.0), ("arc", 60.0), ("exit", 40.0), ("straight", 100.0)]
ROAD_PROFILE = dict(start=(0.0, 100.0), pvi=(170.0, 102.5), curve=100.0, end=(340.0, 101.0))
LANE_WIDTH, LANE_GRADE = 3.5, -2.0  # per cent, falling away from the centreline

CRLF = "\r\n"


def fixtures():
    """The surface fixtures' script, whose TIN writer this one shares."""
    path = os.path.join(ROOT, "testdata", "surface", "make-fixtures.py")
    spec = importlib.util.spec_from_file_location("surface_fixtures", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# --- the plane ---------------------------------------------------------------------------------

def plane_elevation(north, east):
    p = PLANE
    az = math.radians(p["azimuth"])
    dn, de = north - p["n"], east - p["e"]
    along = dn * math.cos(az) + de * math.sin(az)
    across = de * math.cos(az) - dn * math.sin(az)  # positive to the right of the mainfall
    side = p["left"] if across < 0 else p["right"]
    return p["z"] + along * math.tan(math.radians(p["mainfall"])) + abs(across) * math.tan(math.radians(side))


def plane_boundary():
    h = PLANE_HALF
    return [(SITE_N - h, SITE_E - h), (SITE_N + h, SITE_E - h), (SITE_N + h, SITE_E + h), (SITE_N - h, SITE_E + h)]


def write_plane(path):
    p = PLANE
    lines = ["Quenrix Surface Design", "V03.00", "Sample plane", "DUAL SLOPE 1"]
    lines += ["%.4f" % v for v in (p["n"], p["e"], p["z"])]
    lines += ["%.6f" % v for v in (p["azimuth"], p["mainfall"], p["left"], p["right"])]
    corners = plane_boundary()
    lines.append("%d" % len(corners))
    for n, e in corners:
        lines += ["%.4f" % n, "%.4f" % e]
    with open(path, "w", newline="") as out:
        out.write(CRLF.join(lines) + CRLF)


def plane_checks():
    points = [(0, 0, "origin"), (60, 20, "uphill, right of the mainfall"), (-40, 70, "left of the mainfall"),
              (-100, -100, "downhill corner"), (120, -130, "near the north-west corner")]
    return [(SITE_N + dn, SITE_E + de, plane_elevation(SITE_N + dn, SITE_E + de), what) for dn, de, what in points]


# --- the mound ---------------------------------------------------------------------------------

def mound_height(de, dn):
    return MOUND_BASE + MOUND_HEIGHT * np.exp(-(de * de + dn * dn) / (2 * MOUND_SIGMA ** 2))


def mound_surface():
    # A 10 m grid over 200 m with points jittered off it (so that no four are cocircular), in
    # multiples of 1/64 m so that coordinates and heights are exact in the file.
    rng = np.random.default_rng(70)
    grid = np.arange(-100, 100.1, 10.0)
    de, dn = np.meshgrid(grid, grid)
    xy = np.column_stack([de.ravel(), dn.ravel()])
    inner = (np.abs(xy[:, 0]) < 100) & (np.abs(xy[:, 1]) < 100)
    xy[inner] += rng.uniform(-3, 3, size=(inner.sum(), 2))
    xy = np.round(xy * 64) / 64
    z = np.round(mound_height(xy[:, 0], xy[:, 1]) * 64) / 64
    return xy, z, Delaunay(xy)


def tin_elevation(xy, z, tri, de, dn):
    """The elevation of the triangle plane under the point, from scipy's own triangulation."""
    simplex = int(tri.find_simplex([(de, dn)])[0])
    if simplex < 0:
        return None
    t = tri.transform[simplex]
    b = t[:2].dot(np.array([de, dn]) - t[2])
    weights = np.append(b, 1 - b.sum())
    return float(weights.dot(z[tri.simplices[simplex]]))


def mound_checks(xy, z, tri):
    points = [(0, 0, "the top"), (12.3, -7.9, "upper flank"), (-35.5, 22.25, "west flank"),
              (61.0, 48.0, "north-east foot"), (-93.0, -88.5, "south-west corner")]
    return [(SITE_N + dn, SITE_E + de, tin_elevation(xy, z, tri, de, dn), what) for de, dn, what in points]


# --- the road ----------------------------------------------------------------------------------

def road_curvature(station):
    """Curvature (1/m, positive turning right) at a station, from the element list."""
    s = station - ROAD_START["station"]
    for kind, length in ROAD_ELEMENTS:
        if s <= length:
            if kind == "entry":
                return s / (length * ROAD_RADIUS)
            if kind == "arc":
                return 1 / ROAD_RADIUS
            if kind == "exit":
                return (length - s) / (length * ROAD_RADIUS)
            return 0.0
        s -= length
    return 0.0


def road_breaks():
    stations, at = [], ROAD_START["station"]
    for _, length in ROAD_ELEMENTS:
        at += length
        stations.append(at)
    return stations


def road_azimuth(station):
    """Azimuth (radians, clockwise from north) at a station: the start's plus the curvature's integral."""
    total, at = 0.0, ROAD_START["station"]
    for end in road_breaks():
        upper = min(end, station)
        if upper > at:
            total += quad(road_curvature, at, upper, epsabs=1e-14, epsrel=1e-14)[0]
        at = end
        if end >= station:
            break
    return math.radians(ROAD_START["azimuth"]) + total


def road_point(station, offset=0.0):
    """North and east of a point `offset` metres right of the centreline at the station."""
    north, east, at = ROAD_START["n"], ROAD_START["e"], ROAD_START["station"]
    for end in road_breaks():
        upper = min(end, station)
        if upper > at:
            north += quad(lambda s: math.cos(road_azimuth(s)), at, upper, epsabs=1e-12, epsrel=1e-13, limit=200)[0]
            east += quad(lambda s: math.sin(road_azimuth(s)), at, upper, epsabs=1e-12, epsrel=1e-13, limit=200)[0]
        at = end
        if end >= station:
            break
    az = road_azimuth(station)
    return north - offset * math.sin(az), east + offset * math.cos(az)


def road_profile(station):
    (s0, z0), (sv, zv), (s1, z1) = ROAD_PROFILE["start"], ROAD_PROFILE["pvi"], ROAD_PROFILE["end"]
    g1, g2 = (zv - z0) / (sv - s0), (z1 - zv) / (s1 - sv)
    half = ROAD_PROFILE["curve"] / 2
    if station <= sv - half:
        return z0 + g1 * (station - s0)
    if station >= sv + half:
        return zv + g2 * (station - sv)
    x = station - (sv - half)
    return zv - g1 * half + g1 * x + (g2 - g1) / (2 * ROAD_PROFILE["curve"]) * x * x


def road_elevation(station, offset):
    return road_profile(station) + LANE_GRADE / 100 * abs(offset)


def sdr_number(value):
    """A number right-aligned in 16 columns with as many decimals as fit."""
    for decimals in range(9, -1, -1):
        text = "%16.*f" % (decimals, value)
        if len(text) == 16:
            return text
    return "9" * 16


def sdr_grade(percent):
    return "3" + sdr_number(percent)


def write_road(path):
    n = sdr_number
    lines = ["00NM" + "SDR33 V04-04.02".ljust(16) + " " * 20 + "11" + "  " + "11", "28DL" + "Sample road".ljust(16)]
    lines.append("29DL" + n(ROAD_START["station"]) + n(ROAD_START["azimuth"]) + n(ROAD_START["n"]) + n(ROAD_START["e"]))
    at = ROAD_START["station"]
    for kind, length in ROAD_ELEMENTS:
        if kind == "straight":
            lines.append("31DL" + n(math.degrees(road_azimuth(at))) + n(length))
        elif kind == "arc":
            lines.append("32DL" + n(length) + n(ROAD_RADIUS))
        else:
            lines.append("33DL" + n(length) + n(ROAD_RADIUS))
        at += length
    p = ROAD_PROFILE
    lines.append("34DL" + n(p["start"][0]) + n(p["start"][1]))
    lines.append("36DL" + n(p["pvi"][0]) + n(p["pvi"][1]) + n(p["curve"]))
    lines.append("37DL" + n(p["end"][0]) + n(p["end"][1]))
    for side, name in (("LEFT", "L|edge"), ("RIGHT", "R|edge")):
        lines.append("39DL" + side.ljust(16))
        lines.append("46DL" + sdr_grade(LANE_GRADE) + n(LANE_WIDTH) + n(0) + " " * 32 + "00" + name.ljust(16))
        lines.append("83DL" + sdr_grade(50) + sdr_grade(50) + n(0))
    lines.append("38DL" + n(0) + "LEFT".ljust(16) + "RIGHT".ljust(16))
    with open(path, "w", newline="") as out:
        out.write(CRLF.join(lines) + CRLF)


def road_checks():
    cases = [(50, 0, "first straight"), (80, -2.0, "first straight, left lane"), (120, 1.5, "entry spiral"),
             (170, 0, "arc, on the crest curve"), (185, -3.0, "arc, left lane"), (225, 2.5, "exit spiral"),
             (300, 0, "last straight"), (330, 3.0, "last straight, right lane")]
    checks = []
    for station, offset, what in cases:
        north, east = road_point(station, offset)
        checks.append((north, east, road_elevation(station, offset), "station %g offset %+g: %s" % (station, offset, what)))
    return checks


# --- the site plan -----------------------------------------------------------------------------

def write_site_plan(path):
    doc = ezdxf.new("R12")
    for name, colour in (("BOUNDARY", 1), ("ROAD", 3), ("CONTOURS", 8), ("TEXT", 7)):
        doc.layers.add(name, color=colour)
    plan = doc.modelspace()
    corners = [(e, n) for n, e in plane_boundary()]
    plan.add_polyline2d(corners, close=True, dxfattribs={"layer": "BOUNDARY"})
    end = road_breaks()[-1]
    stations = np.linspace(ROAD_START["station"], end, 69)
    for offset in (-LANE_WIDTH, 0.0, LANE_WIDTH):
        points = [road_point(s, offset) for s in stations]
        plan.add_polyline2d([(e, n) for n, e in points], dxfattribs={"layer": "ROAD"})
    for level in (100.5, 101.0, 101.5, 102.0, 102.5):
        radius = MOUND_SIGMA * math.sqrt(-2 * math.log((level - MOUND_BASE) / MOUND_HEIGHT))
        plan.add_circle((SITE_E, SITE_N), radius, dxfattribs={"layer": "CONTOURS"})
    for text, (n, e) in (("SAMPLE SITE", (SITE_N + PLANE_HALF + 5, SITE_E - PLANE_HALF)),
                         ("MOUND", (SITE_N + 2, SITE_E - 12)),
                         ("ROAD", road_point(20, -8))):
        plan.add_text(text, dxfattribs={"layer": "TEXT", "height": 4, "insert": (e, n)})
    doc.saveas(path)
    # The plan says that it is drawn in metres ($INSUNITS 6), so that it lies under the designs
    # whatever the display unit; R12 has no such variable of its own, and readers skip it.
    with open(path, "rb") as plan_file:
        text = plan_file.read()
    version = b"  9\n$ACADVER\n  1\nAC1009\n"
    with open(path, "wb") as plan_file:
        plan_file.write(text.replace(version, version + b"  9\n$INSUNITS\n 70\n     6\n", 1))


class TopFirst:
    """The triangulation with the triangle under the mound's top listed first: a TIN's first
    triangle is where the training machine is put when the design is loaded, so that it stands on
    the mound, not at the edge of its base."""

    def __init__(self, tri):
        first = int(tri.find_simplex([(0.0, 0.0)])[0])
        order = np.arange(len(tri.simplices))
        order[[0, first]] = order[[first, 0]]
        renumber = np.append(np.argsort(order), -1)  # -1, no neighbour, stays -1
        self.simplices = tri.simplices[order]
        self.neighbors = renumber[tri.neighbors[order]]


def main():
    write_plane(os.path.join(HERE, "sample-plane.YVQ"))
    xy, z, tri = mound_surface()
    keep = np.ones(len(tri.simplices), dtype=bool)
    fixtures().write_tin(os.path.join(HERE, "sample-mound.VQY"), xy, z, TopFirst(tri), keep, 8, 8, 4, 4, 0,
                         quirks=False, origin=(SITE_N, SITE_E))
    write_road(os.path.join(HERE, "sample-road.SDR"))
    write_site_plan(os.path.join(HERE, "sample-site.dxf"))
    with open(os.path.join(HERE, "check-heights.txt"), "w") as out:
        out.write("# file northing easting elevation (world metres), then what the point is\n")
        for name, checks in (("sample-plane.YVQ", plane_checks()), ("sample-mound.VQY", mound_checks(xy, z, tri)),
                             ("sample-road.SDR", road_checks())):
            for north, east, elevation, what in checks:
                out.write("%s %.6f %.6f %.9f %s\n" % (name, north, east, elevation, what))


if __name__ == "__main__":
    main()
