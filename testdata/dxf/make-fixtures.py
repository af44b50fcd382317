#!/usr/bin/python3
# Makes the DXF fixtures of the DXF reader's tests with ezdxf (Debian python3-ezdxf), a DXF writer
# and reader independent of ours, and writes beside each file what ezdxf reads from it:
#
#   drawing-crlf.dxf   R2000 ASCII, "\r\n" line ends      expected-ascii.txt
#   drawing-lf.dxf     the same drawing, "\n" line ends   expected-ascii.txt
#   drawing-bin.dxf    the same drawing, binary            expected-binary.txt (two-byte group codes)
#   r12-lf.dxf         an R12 drawing, "\n" line ends      expected-r12-ascii.txt
#   r12-bin.dxf        the R12 drawing, binary             expected-r12-binary.txt (one-byte group codes)
#   polylines-lf.dxf   R2000 ASCII: polylines with bulges and extrusions, layers off and frozen,
#                      colours by layer                    expected-polylines-ascii.txt
#   polylines-bin.dxf  the same drawing, binary            expected-polylines-binary.txt
#   inserts-lf.dxf     R2000 ASCII: blocks inserted moved, turned, scaled, mirrored, non-uniform
#                      and nested                          expected-inserts.txt
#   inserts-bin.dxf    the same drawing, binary            expected-inserts.txt
#   site-plan.dxf      R2000 ASCII: a small site plan (kerbs, a pad, trees as blocks, a survey
#                      point, a label) that a test reads into an entity store and draws; its picture
#                      is site-plan.png, drawn by the test and looked at
#
# Each expected line is one record as the reader's callbacks deliver it, numbers with 17 digits:
# a keyword, then the fields the tests compare. Binary files deliver Z coordinates (groups 30..39)
# as ASCII files do; they skip groups 3..5, so an MTEXT keeps only its last part. Lines that start
# with "WCS" hold what ezdxf computes in world coordinates for the record above them: its OCS for
# points, vertices and arc ends, the quadrant-resolved angle of aligned TEXT and of an MTEXT's
# direction.
#
# The polyline files' expected lines are the drawing reader's primitives in the order it draws
# them: "POLYLINE palette n x y z ...", "LINE palette x0 y0 z0 x1 y1 z1" and
# "ARC palette small sx sy sz ex ey ez cx cy cz", every point in world coordinates by ezdxf's OCS,
# arcs from ezdxf's bulge_to_arc, counter-clockwise in the world XY plane (the order is taken from
# the world position of the arc's middle). The plan drawing takes no heights from POLYLINE
# vertices: their straight runs and lines lie at z 0.
#
# The inserts' expected lines are the drawing reader's primitives too, from ezdxf's virtual_entities
# of each insert (nested inserts expanded in turn), in world coordinates; a component on layer "0"
# takes its insert's layer and one of colour 0 (by block) its insert's colour, level by level.
# Circles and arcs of a non-uniform insert become ellipses there and are not drawn by the reader.
#
# Run from this folder: ./make-fixtures.py
import io
import math

import ezdxf
from ezdxf.math import OCS, Vec2, Vec3, bulge_to_arc


def fmt(value):
    if isinstance(value, str):
        return value
    return repr(float(value)) if isinstance(value, float) else str(value)


def line(*fields):
    return " ".join(fmt(f) for f in fields)


def build(doc, r12):
    doc.layers.add("Roads", color=1)
    off = doc.layers.add("Hidden", color=3)
    off.off()
    block = doc.blocks.new("B1", base_point=(1, 1, 0))
    block.add_line((0, 0, 0), (2, 0, 0), dxfattribs={"layer": "Roads"})
    block.add_circle((1, 1, 0), 0.5)
    inner = doc.blocks.new("B2")
    inner.add_arc((0, 0), 1, 0, 90)
    inner.add_blockref("B1", (3, 0), dxfattribs={"rotation": 30, "xscale": -1})
    msp = doc.modelspace()
    msp.add_line((1, 2, 3), (4, 5, 6), dxfattribs={"layer": "Roads", "color": 5})
    msp.add_circle((10, 10, 1.5), 2.5)
    msp.add_arc((0, 0, 0), 5, 30, 120)
    msp.add_arc((3, 4, 1), 2, 10, 80, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_arc((1, 2, 3), 4, 200, 340, dxfattribs={"extrusion": (0.6, 0, 0.8)})
    msp.add_circle((2, 3, 4), 1, dxfattribs={"extrusion": (0, 0.01, 1)})
    msp.add_point((7, 8, 9), dxfattribs={"layer": "Hidden"})
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_trace([(0, 0), (2, 0), (0, 2)])
    msp.add_3dface([(0, 0, 1), (1, 0, 2), (1, 1, 3), (0, 1, 4)])
    msp.add_blockref("B1", (20, 30, 0), dxfattribs={"rotation": 45, "xscale": 2, "yscale": 3})
    msp.add_blockref("B2", (-5, 5, 2), dxfattribs={"rotation": 90, "yscale": -1})
    text = msp.add_text("Aligned west", dxfattribs={"height": 1, "rotation": 15})
    text.set_placement((0, 0), (-10, 0), align=ezdxf.enums.TextEntityAlignment.ALIGNED)
    text = msp.add_text("Aligned 45", dxfattribs={"height": 1})
    text.set_placement((0, 0), (10, 10), align=ezdxf.enums.TextEntityAlignment.ALIGNED)
    text = msp.add_text("Top centre", dxfattribs={"height": 2})
    text.set_placement((5, 6), align=ezdxf.enums.TextEntityAlignment.TOP_CENTER)
    msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={"layer": "Roads"})
    bulged = msp.add_polyline2d([(0, 0, 0, 0, 0.5), (4, 0, 0, 0, -1), (4, 4, 0, 0, 0)], format="xyseb")
    bulged.dxf.extrusion = (0, 0, -1)
    bulged.dxf.elevation = (0, 0, 2)
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    if not r12:
        msp.add_lwpolyline([(0, 0, 0.5), (10, 0, 0), (10, 10, -1)], format="xyb", dxfattribs={"closed": True})
        lw = msp.add_lwpolyline([(1, 1, 1), (3, 1, 0)], format="xyb", dxfattribs={"extrusion": (0, 0, -1), "elevation": 2})
        lw.dxf.layer = "Roads"
        mtext = msp.add_mtext("First part " * 30 + "end", dxfattribs={"char_height": 1.5, "attachment_point": 5})
        mtext.dxf.insert = (1, 2, 3)
        mtext.dxf.text_direction = (-1, 0, 0)
        msp.add_mtext("Turned", dxfattribs={"rotation": 30, "insert": (4, 5, 0)})


def build_polylines(doc):
    doc.layers.add("Green", color=3)
    doc.layers.add("Off", color=4).off()
    doc.layers.add("Frozen", color=5).freeze()
    msp = doc.modelspace()
    # Seen from below, with a vertical chord, a half circle and a bulge below -1.
    down = msp.add_polyline2d([(0, 0, 0, 0, 0.5), (4, 0, 0, 0, -1), (4, 4, 0, 0, -2), (1, 5, 0, 0, 0), (0, 6)],
                              format="xyseb", dxfattribs={"color": 1})
    down.dxf.extrusion = (0, 0, -1)
    down.dxf.elevation = (0, 0, 2)
    msp.add_polyline2d([(0, 0, 0, 0, 0), (1, 0, 0, 0, 1), (2, 0, 0, 0, 0), (3, 1)], format="xyseb",
                       dxfattribs={"layer": "Green"})
    msp.add_polyline2d([(0, 0), (5, 0), (5, 5), (0, 5)], dxfattribs={"closed": True, "color": 30})
    msp.add_polyline2d([(0, 0, 0, 0, -0.5), (2, 2, 0, 0, 0.3), (4, 0)], format="xyseb",
                       dxfattribs={"closed": True, "color": 150})
    spatial = msp.add_polyline3d([(0, 0, 1), (2, 0, 2), (2, 3, 3), (0, 3, 4)])
    spatial.vertices[1].dxf.bulge = 0.4
    spatial.vertices[2].dxf.bulge = -3
    msp.add_lwpolyline([(0, 0, 0.5), (10, 0, 0), (10, 10, -1)], format="xyb", dxfattribs={"closed": True})
    lw = msp.add_lwpolyline([(1, 1, 1), (3, 1, 0), (3, 3, -0.25), (1, 3, 0)], format="xyb",
                            dxfattribs={"extrusion": (0, 0, -1), "elevation": 2, "layer": "Green"})
    lw.closed = True
    msp.add_lwpolyline([(0, 0, 1e-9), (1, 1, 0)], format="xyb", dxfattribs={"color": 7})
    msp.add_lwpolyline([(0, 0, 0.2), (1, 1, 0)], format="xyb", dxfattribs={"extrusion": (0.6, 0, 0.8)})
    msp.add_lwpolyline([(0, 0), (1, 1)], dxfattribs={"layer": "Off"})
    msp.add_polyline2d([(0, 0), (1, 1)], dxfattribs={"layer": "Frozen"})
    msp.add_lwpolyline([(0, 0), (1, 1)], dxfattribs={"layer": "Unknown"})


def build_inserts(doc):
    doc.layers.add("A", color=1)
    doc.layers.add("B", color=3)
    doc.layers.add("Walls", color=5)
    # Base point (10, 10): its line runs from the base point one unit east.
    mark = doc.blocks.new("Mark", base_point=(10, 10, 0))
    mark.add_line((10, 10), (11, 10))
    mark.add_circle((10.5, 10), 0.25, dxfattribs={"color": 0})
    mark.add_arc((10, 10), 1, 0, 90, dxfattribs={"layer": "Walls"})
    mark.add_arc((12, 10), 0.5, 200, 30, dxfattribs={"color": 2})
    mark.add_lwpolyline([(10, 11, 0.4), (12, 11, 0), (12, 12, -1.5), (10, 12, 0)], format="xyb",
                        dxfattribs={"color": 0})
    mark.add_polyline2d([(10, 9, 0, 0, -0.6), (13, 9, 0, 0, 0), (13, 8)], format="xyseb", dxfattribs={"color": 4})
    mark.add_solid([(10, 10), (10.5, 10), (10, 10.5), (10.5, 10.5)])
    mark.add_point((11, 11))
    plain = doc.blocks.new("Plain")
    plain.add_line((0, 0), (1, 1))
    plain.add_circle((0, 0), 1)
    plain.add_arc((0, 0), 2, 10, 100)
    plain.add_lwpolyline([(0, 0), (2, 0), (2, 1)])
    # Nested: a mirrored Mark inside, and a plain one, each block inserted mirrored again.
    outer = doc.blocks.new("Outer", base_point=(1, 0, 0))
    outer.add_blockref("Mark", (5, 5), dxfattribs={"rotation": 20, "xscale": -1})
    outer.add_line((0, 0), (3, 0), dxfattribs={"color": 0})
    post = doc.blocks.new("Post", base_point=(0, 0, 1))
    post.add_line((0, 0, 1), (2, 1, 3))
    post.add_point((1, 1, 2))
    turned = doc.blocks.new("Turned")
    turned.add_blockref("Mark", (-4, 2), dxfattribs={"rotation": 35, "xscale": 1.5, "yscale": 1.5})
    msp = doc.modelspace()
    msp.add_blockref("Mark", (100, 50), dxfattribs={"rotation": 90, "xscale": 2, "yscale": 2})
    msp.add_blockref("Mark", (0, 0), dxfattribs={"layer": "A", "color": 1})
    msp.add_blockref("Mark", (30, 0), dxfattribs={"layer": "B", "color": 3, "rotation": 30, "xscale": -1})
    msp.add_blockref("Mark", (60, 0), dxfattribs={"rotation": 75, "yscale": -2, "xscale": 2})
    msp.add_blockref("Mark", (90, 0), dxfattribs={"rotation": 10, "xscale": -1, "yscale": -1})
    msp.add_blockref("Plain", (0, 40), dxfattribs={"xscale": 2, "yscale": 1, "rotation": 30})
    msp.add_blockref("Outer", (10, -30), dxfattribs={"rotation": 40, "yscale": -1, "layer": "A", "color": 5})
    msp.add_blockref("Turned", (50, -30), dxfattribs={"rotation": -25, "xscale": -0.5, "yscale": 0.5})
    msp.add_blockref("Turned", (80, -30), dxfattribs={"rotation": 60})
    msp.add_blockref("Post", (5, 5, 10), dxfattribs={"rotation": 30, "zscale": 2, "xscale": -1})
    msp.add_blockref("Missing", (0, 0))


def build_site_plan(doc):
    # 48 m by 32 m, its south-west corner at (1000, 2000).
    doc.layers.add("Kerb", color=1)
    doc.layers.add("Pad", color=5)
    doc.layers.add("Trees", color=3)
    doc.layers.add("Notes", color=7)
    doc.layers.add("Hidden", color=2).off()
    tree = doc.blocks.new("Tree")
    tree.add_circle((0, 0), 1.2)
    tree.add_line((-0.6, 0), (0.6, 0))
    tree.add_line((0, -0.6), (0, 0.6))
    msp = doc.modelspace()
    msp.add_lwpolyline([(1002, 2002), (1046, 2002), (1046, 2030), (1002, 2030)], dxfattribs={"closed": True})
    msp.add_lwpolyline([(1005, 2006, 0), (1030, 2006, 0.4), (1038, 2014, 0), (1038, 2024)], format="xyb",
                       dxfattribs={"layer": "Kerb"})
    msp.add_polyline2d([(1008, 2010), (1024, 2010), (1024, 2022), (1008, 2022)],
                       dxfattribs={"layer": "Pad", "closed": True})
    msp.add_arc((1016, 2016), 4, 30, 150, dxfattribs={"layer": "Pad"})
    msp.add_line((1002, 2002), (1046, 2030), dxfattribs={"layer": "Hidden"})
    for x, y in [(1042, 2006), (1042, 2012), (1042, 2018), (1006, 2026)]:
        msp.add_blockref("Tree", (x, y), dxfattribs={"layer": "Trees"})
    msp.add_point((1030, 2026), dxfattribs={"color": 6})
    msp.add_text("PAD 1", dxfattribs={"layer": "Notes", "height": 2, "insert": (1010, 2024)})


def world_arc(colour, centre, radius, start_deg, end_deg, ocs):
    # An ARC of some OCS as the reader draws it: counter-clockwise in the world XY plane.
    sa, ea = math.radians(start_deg), math.radians(end_deg)
    sweep = (ea - sa) % (2 * math.pi)
    at = lambda angle: ocs.to_wcs(Vec3(centre.x + radius * math.cos(angle), centre.y + radius * math.sin(angle),
                                       centre.z))
    s, e, c, m = at(sa), at(ea), ocs.to_wcs(Vec3(centre)), at(sa + sweep / 2)
    turn = lambda p: math.atan2(p.y - c.y, p.x - c.x)
    if (turn(m) - turn(s)) % (2 * math.pi) > (turn(e) - turn(s)) % (2 * math.pi):
        s, e = e, s
    return line("ARC", colour, 1 if sweep < math.pi else 0, *s, *e, *c)


def insert_primitives(doc, insert, out):
    layer_colour = lambda name: abs(doc.layers.get(name).dxf.color) if doc.layers.has_entry(name) else 7
    if insert.dxf.name not in doc.blocks:
        return
    for entity in insert.virtual_entities():
        dxf = entity.dxf
        if dxf.layer.upper() == "0":
            dxf.layer = insert.dxf.layer
        if dxf.get("color", 256) == 0:
            dxf.color = insert.dxf.get("color", 256)
        kind = entity.dxftype()
        if kind == "INSERT":
            insert_primitives(doc, entity, out)
            continue
        colour = dxf.get("color", 256)
        colour = INSERT_PALETTE[layer_colour(dxf.layer) if colour == 256 else colour]
        ocs = OCS(Vec3(dxf.get("extrusion", (0, 0, 1))))
        if kind == "LINE":
            out.append(line("LINE", colour, *dxf.start, *dxf.end))
        elif kind == "POINT":
            out.append(line("POINT", colour, *dxf.location))
        elif kind == "CIRCLE":
            c = ocs.to_wcs(dxf.center)
            out.append(line("CIRCLE", colour, c.x + dxf.radius, c.y, c.z, *c))
        elif kind == "ARC":
            out.append(world_arc(colour, Vec3(dxf.center), dxf.radius, dxf.start_angle, dxf.end_angle, ocs))
        elif kind == "SOLID":
            corners = [ocs.to_wcs(Vec3(dxf.get("vtx%d" % i))) for i in (0, 1, 3, 2, 0)]
            out.append(line("POLYLINE", colour, 5, *[v for c in corners for v in c]))
        elif kind == "LWPOLYLINE":
            points = [(x, y, dxf.get("elevation", 0), b) for x, y, b in entity.get_points("xyb")]
            if entity.closed:
                points.append(points[0])
            out.extend(walk(colour, points, ocs, False, False, True))
        elif kind == "POLYLINE":
            points = [(v.dxf.location.x, v.dxf.location.y, v.dxf.location.z, v.dxf.get("bulge", 0))
                      for v in entity.vertices]
            out.extend(walk(colour, points, ocs, True, False, True))
        # ELLIPSE: a circle or arc under a non-uniform insert, which the reader leaves out.


INSERT_PALETTE = {1: 9, 2: 10, 3: 7, 4: 6, 5: 5, 7: 0}


def inserts_expected(path):
    doc = ezdxf.readfile(path)
    out = []
    for entity in doc.modelspace():
        if entity.dxftype() == "INSERT":
            insert_primitives(doc, entity, out)
    return "\n".join(out) + "\n"


def arc_primitive(colour, a, b, ocs, flat):
    # a, b: (x, y, z, bulge) in object coordinates; the arc runs from a to b with a's bulge.
    centre, start_angle, end_angle, radius = bulge_to_arc(a[:2], b[:2], a[3])
    sweep = (end_angle - start_angle) % (2 * math.pi)
    start_z, end_z = (a[2], b[2]) if a[3] > 0 else (b[2], a[2])

    def world(angle, z, r=radius):
        w = ocs.to_wcs(Vec3(centre.x + r * math.cos(angle), centre.y + r * math.sin(angle), z))
        return Vec3(w.x, w.y, 0.0 if flat else w.z)

    s, e, c = world(start_angle, start_z), world(end_angle, end_z), world(0, a[2], 0)
    m = world(start_angle + sweep / 2, a[2])
    turn = lambda p: math.atan2(p.y - c.y, p.x - c.x)
    if (turn(m) - turn(s)) % (2 * math.pi) > (turn(e) - turn(s)) % (2 * math.pi):
        s, e = e, s
    return line("ARC", colour, 1 if sweep < math.pi else 0, *s, *e, *c)


def walk(colour, points, ocs, plan, flat, arcs):
    def world(p):
        w = ocs.to_wcs(Vec3(p[0], p[1], p[2]))
        return [w.x, w.y, 0.0 if plan or flat else w.z]

    out, i, n = [], 0, len(points) - 1
    while i < n:
        run = []
        while i < n and points[i][3] == 0:
            run.append(world(points[i]))
            i += 1
        if run:
            run.append(world(points[i]))
            out.append(line("POLYLINE", colour, len(run), *[v for p in run for v in p]))
        while i + 1 <= n and points[i][3] != 0:
            a, b = points[i], points[i + 1]
            i += 1
            if not arcs:
                continue
            if 4 * math.atan(abs(a[3])) < 1e-8:
                out.append(line("LINE", colour, *world(a), *world(b)))
            else:
                out.append(arc_primitive(colour, a, b, ocs, flat))
    return out


PALETTE = {1: 9, 3: 7, 7: 0, 30: 9, 150: 12}


def primitives(path, binary):
    doc = ezdxf.readfile(path)
    out = []
    for entity in doc.modelspace():
        dxf = entity.dxf
        layer = doc.layers.get(dxf.layer) if doc.layers.has_entry(dxf.layer) else None
        if layer is not None and (not layer.is_on() or layer.is_frozen()):
            continue
        colour = dxf.get("color", 256)
        if colour == 256:
            colour = abs(layer.dxf.color) if layer is not None else 7
        colour = PALETTE[colour]
        extrusion = Vec3(dxf.get("extrusion", (0, 0, 1)))
        ocs = OCS(extrusion)
        arcs = extrusion.x == 0 and extrusion.y == 0
        if entity.dxftype() == "LWPOLYLINE":
            elevation = dxf.get("elevation", 0)
            points = [(x, y, elevation, b) for x, y, b in entity.get_points("xyb")]
            if entity.closed:
                points.append(points[0])
            out.extend(walk(colour, points, ocs, False, False, arcs))
        elif entity.dxftype() == "POLYLINE":
            points = [(v.dxf.location.x, v.dxf.location.y, v.dxf.location.z, v.dxf.get("bulge", 0))
                      for v in entity.vertices]
            if entity.is_closed:
                points.append(points[0])
            out.extend(walk(colour, points, ocs, True, False, arcs))
    return "\n".join(out) + "\n"


def point(p, binary, with_z=True):
    p = Vec3(p)
    return [p.x, p.y, p.z if with_z else 0.0]


def describe(entity, binary):
    kind = entity.dxftype()
    dxf = entity.dxf
    extrusion = dxf.get("extrusion", (0, 0, 1)) if dxf.is_supported("extrusion") else (0, 0, 1)
    ext = list(Vec3(extrusion))
    ocs = OCS(extrusion)
    out = []
    if kind == "LINE":
        out.append(line("LINE", dxf.layer, dxf.get("color", 256), *point(dxf.start, binary), *point(dxf.end, binary)))
    elif kind == "CIRCLE":
        out.append(line("CIRCLE", dxf.layer, *point(dxf.center, binary), dxf.radius, *ext))
        out.append(line("WCS", *point(ocs.to_wcs(Vec3(dxf.center)), False)))
    elif kind == "ARC":
        out.append(line("ARC", dxf.layer, *point(dxf.center, binary), dxf.radius, math.radians(dxf.start_angle),
                        math.radians(dxf.end_angle), *ext))
        c = Vec3(dxf.center)
        s = c + Vec3.from_deg_angle(dxf.start_angle, dxf.radius)
        e = c + Vec3.from_deg_angle(dxf.end_angle, dxf.radius)
        out.append(line("WCS", *point(ocs.to_wcs(c), False), *point(ocs.to_wcs(s), False), *point(ocs.to_wcs(e), False)))
    elif kind == "POINT":
        out.append(line("POINT", dxf.layer, *point(dxf.location, binary)))
    elif kind in ("SOLID", "TRACE", "3DFACE"):
        corners = [dxf.get("vtx%d" % i, (0, 0, 0)) for i in range(4)]
        out.append(line(kind, *[v for c in corners for v in point(c, binary)]))
    elif kind == "INSERT":
        out.append(line("INSERT", dxf.name, *point(dxf.insert, binary), math.radians(dxf.get("rotation", 0)),
                        dxf.get("xscale", 1), dxf.get("yscale", 1), dxf.get("zscale", 1)))
    elif kind == "TEXT":
        halign, valign = dxf.get("halign", 0), dxf.get("valign", 0)
        first, second = dxf.insert, dxf.get("align_point", dxf.insert)
        out.append(line("TEXT", dxf.text.replace(" ", "_"), halign, valign, *point(first, binary), *point(second, binary)))
        if halign in (3, 5):
            angle = (Vec2(second) - Vec2(first)).angle
        else:
            angle = math.radians(dxf.get("rotation", 0))
        out.append(line("WCS", angle % (2 * math.pi)))
    elif kind == "MTEXT":
        # Binary files skip group 3, so only the text's last part (ezdxf cuts at 250) arrives.
        length = len(entity.text)
        if binary:
            length -= 250 * ((length - 1) // 250)
        out.append(line("MTEXT", length, *point(dxf.insert, binary)))
        out.append(line("WCS", math.radians(entity.get_rotation()) % (2 * math.pi)))
    elif kind == "LWPOLYLINE":
        elevation = dxf.get("elevation", 0)
        points = entity.get_points("xyb")
        out.append(line("LWPOLYLINE", dxf.layer, dxf.get("flags", 0), elevation, len(points),
                        *[v for p in points for v in p]))
        wcs = ocs.points_to_wcs(Vec3(p[0], p[1], elevation) for p in points)
        out.append(line("WCS", *[v for p in wcs for v in point(p, False)]))
    elif kind == "POLYLINE":
        out.append(line("POLYLINE", dxf.get("flags", 0), *ext))
        elevation = Vec3(dxf.get("elevation", (0, 0, 0))).z
        for vertex in entity.vertices:
            v = vertex.dxf
            out.append(line("VERTEX", *point(v.location, binary), v.get("bulge", 0), v.get("flags", 0)))
            if not entity.is_3d_polyline:
                z = elevation
                out.append(line("WCS", *point(ocs.to_wcs(Vec3(v.location.x, v.location.y, z)), False)))
        out.append("SEQEND")
    return out


def expected(path, binary):
    doc = ezdxf.readfile(path)
    out = []
    for layer in doc.layers:
        out.append(line("LAYER", layer.dxf.name, abs(layer.dxf.color), 1 if layer.is_on() else 0))
    for block in doc.blocks:
        if block.name[0] in "*$":
            continue
        out.append(line("BLOCK", block.name, *point(block.block.dxf.base_point, binary)))
        for entity in block:
            out.extend(describe(entity, binary))
    for entity in doc.modelspace():
        out.extend(describe(entity, binary))
    return "\n".join(out) + "\n"


def save(doc, name, line_end, binary):
    if binary:
        doc.saveas(name, fmt="bin")
        return
    stream = io.StringIO()
    doc.write(stream)
    with open(name, "wb") as f:
        f.write(stream.getvalue().replace("\n", line_end).encode("ascii"))


def main():
    doc = ezdxf.new("R2000")
    build(doc, r12=False)
    save(doc, "drawing-crlf.dxf", "\r\n", False)
    save(doc, "drawing-lf.dxf", "\n", False)
    save(doc, "drawing-bin.dxf", "", True)
    r12 = ezdxf.new("R12")
    build(r12, r12=True)
    save(r12, "r12-lf.dxf", "\n", False)
    save(r12, "r12-bin.dxf", "", True)
    polylines = ezdxf.new("R2000")
    build_polylines(polylines)
    save(polylines, "polylines-lf.dxf", "\n", False)
    save(polylines, "polylines-bin.dxf", "", True)
    inserts = ezdxf.new("R2000")
    build_inserts(inserts)
    save(inserts, "inserts-lf.dxf", "\n", False)
    save(inserts, "inserts-bin.dxf", "", True)
    site = ezdxf.new("R2000")
    build_site_plan(site)
    save(site, "site-plan.dxf", "\n", False)
    with open("expected-inserts.txt", "w") as f:
        f.write(inserts_expected("inserts-lf.dxf"))
    for source, target, binary in [("polylines-lf.dxf", "expected-polylines-ascii.txt", False),
                                   ("polylines-bin.dxf", "expected-polylines-binary.txt", True)]:
        with open(target, "w") as f:
            f.write(primitives(source, binary))
    for source, target, binary in [("drawing-lf.dxf", "expected-ascii.txt", False),
                                   ("drawing-bin.dxf", "expected-binary.txt", True),
                                   ("r12-lf.dxf", "expected-r12-ascii.txt", False),
                                   ("r12-bin.dxf", "expected-r12-binary.txt", True)]:
        with open(target, "w") as f:
            f.write(expected(source, binary))


if __name__ == "__main__":
    main()
