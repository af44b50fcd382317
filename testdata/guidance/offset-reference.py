#!/usr/bin/python3
# Reference table for the guidable-line offset tests, computed with shapely (GEOS): random simple
# polylines and random points around them, all in integer units of 0.0001 m. Run once to rewrite
# offset-reference.txt next to this script; the tests only read the table.
#
# Rows:
#   L n x0 y0 x1 y1 ...             a polyline of n vertices
#   P x y distance station kind bearing side
#     distance  shapely's distance from the point to the polyline (integer units)
#     station   shapely's projection of the point on the polyline (integer units along it)
#     kind      0 alongside a segment, 1 nearest an inner vertex, 2 nearest an end of the line
#     bearing   kind 0: the bearing of the nearest segment (radians clockwise from +y, [0, 2pi));
#               kind 1: the bearing from the point to the vertex; kind 2: 0
#     side      1 right of the line, -1 left (GEOS's single-sided buffers; beyond a corner, its
#               outer side); 0 for kind 2
import math
import os
import random

from shapely.geometry import LineString, Point

random.seed(20261220)
LINES = 40
POINTS = 25
AMBIGUITY = 2.0  # integer units: points this close to a tie between two segments are left out


def random_polyline():
    while True:
        n = random.randint(3, 8)
        x, y = random.uniform(150000, 250000), random.uniform(150000, 250000)
        heading = random.uniform(0, 2 * math.pi)
        vertices = [(int(x), int(y))]
        for _ in range(n - 1):
            heading += random.uniform(-1.4, 1.4)
            length = random.uniform(20000, 150000)
            x += length * math.sin(heading)
            y += length * math.cos(heading)
            vertices.append((int(x), int(y)))
        line = LineString(vertices)
        if line.is_simple:
            return vertices, line


def bearing(dx, dy):
    return math.atan2(dx, dy) % (2 * math.pi)


def classify(vertices, line, point):
    distance = line.distance(point)
    station = line.project(point)
    segments = [LineString([vertices[i], vertices[i + 1]]) for i in range(len(vertices) - 1)]
    distances = sorted((s.distance(point), i) for i, s in enumerate(segments))
    stations = [0.0]
    for s in segments:
        stations.append(stations[-1] + s.length)
    if station < 1e-6 or station > line.length - 1e-6:
        return distance, station, 2, 0.0, 0
    vertex = next((i for i in range(1, len(vertices) - 1) if abs(station - stations[i]) < 1e-6), None)
    if vertex is None:
        if len(distances) > 1 and distances[1][0] - distances[0][0] < AMBIGUITY:
            return None
        i = distances[0][1]
        (ax, ay), (bx, by) = vertices[i], vertices[i + 1]
        direction = bearing(bx - ax, by - ay)
    else:
        # Only the two segments at the vertex may tie; any other one near is a real ambiguity.
        others = [d for d, i in distances if i not in (vertex - 1, vertex)]
        if others and others[0] - distance < AMBIGUITY:
            return None
        vx, vy = vertices[vertex]
        direction = bearing(vx - point.x, vy - point.y)
    if vertex is not None:
        # Beyond a corner the point lies on its outer side: left of a right turn, right of a left
        # turn (GEOS's single-sided buffers do not settle the corner itself).
        (ax, ay), (bx, by), (cx, cy) = vertices[vertex - 1], vertices[vertex], vertices[vertex + 1]
        turn = (bx - ax) * (cy - by) - (by - ay) * (cx - bx)
        if turn == 0:
            return None
        return distance, station, 1, direction, 1 if turn > 0 else -1
    reach = distance + 1.0
    right = line.buffer(-reach, single_sided=True).contains(point)
    left = line.buffer(reach, single_sided=True).contains(point)
    if right == left:
        return None
    return distance, station, 0, direction, 1 if right else -1


def main():
    rows = []
    for _ in range(LINES):
        vertices, line = random_polyline()
        rows.append("L %d %s" % (len(vertices), " ".join("%d %d" % v for v in vertices)))
        minx, miny, maxx, maxy = line.bounds
        written = 0
        while written < POINTS:
            if written % 2:
                x = int(random.uniform(minx - 30000, maxx + 30000))
                y = int(random.uniform(miny - 30000, maxy + 30000))
            else:
                # Every other point near a vertex, where the corners and the ends are.
                vx, vy = random.choice(vertices)
                x = int(vx + random.uniform(-20000, 20000))
                y = int(vy + random.uniform(-20000, 20000))
            found = classify(vertices, line, Point(x, y))
            if found is None:
                continue
            distance, station, kind, direction, side = found
            rows.append("P %d %d %.6f %.6f %d %.12f %d" % (x, y, distance, station, kind, direction, side))
            written += 1
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "offset-reference.txt"), "w") as out:
        out.write("# Written by offset-reference.py with shapely; see there for the columns.\n")
        out.write("\n".join(rows) + "\n")


main()
