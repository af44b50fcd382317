#!/usr/bin/python3
# Makes the DXF fixtures of the DXF reader's tests with ezdxf (Debian python3-ezdxf), a DXF writer
# and reader independent of ours, and writes beside each file what ezdxf reads from it:
#
#   drawing-crlf.dxf   R2000 ASCII, "\r\n" line ends      expected-ascii.txt
#   drawing-lf.dxf     the same drawing, "\n" line ends   expected-ascii.txt
#   drawing-bin.dxf    the same drawing, binary            expected-binary.txt (two-byte group codes)
#   r12-lf.dxf         an R12 drawing, "\n" line ends      expected-r12-ascii.txt
#   r12-bin.dxf        the R12 drawing, binary             expected-r12-binary.txt (one-byte group codes)
#
# Each expected line is one record as the reader's callbacks deliver it, numbers with 17 digits:
# a keyword, then the fields the tests compare. Binary files never deliver Z coordinates (groups
# 30..39), so their expected Z values are 0. Lines that start with "WCS" hold what ezdxf computes
# in world coordinates for the record above them: its OCS for points, vertices and arc ends, the
# quadrant-resolved angle of aligned TEXT and of an MTEXT's direction.
#
# Run from this folder: ./make-fixtures.py
import io
import math

import ezdxf
from ezdxf.math import OCS, Vec2, Vec3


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


def point(p, binary, with_z=True):
    p = Vec3(p)
    return [p.x, p.y, 0.0 if binary or not with_z else p.z]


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
        out.append(line("WCS", *point(ocs.to_wcs(Vec3(dxf.center.x, dxf.center.y, 0 if binary else dxf.center.z)), False)))
    elif kind == "ARC":
        out.append(line("ARC", dxf.layer, *point(dxf.center, binary), dxf.radius, math.radians(dxf.start_angle),
                        math.radians(dxf.end_angle), *ext))
        c = Vec3(dxf.center.x, dxf.center.y, 0 if binary else dxf.center.z)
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
        # Group 38 is one of the Z groups that binary files skip.
        elevation = 0.0 if binary else dxf.get("elevation", 0)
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
                z = 0 if binary else elevation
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
    for source, target, binary in [("drawing-lf.dxf", "expected-ascii.txt", False),
                                   ("drawing-bin.dxf", "expected-binary.txt", True),
                                   ("r12-lf.dxf", "expected-r12-ascii.txt", False),
                                   ("r12-bin.dxf", "expected-r12-binary.txt", True)]:
        with open(target, "w") as f:
            f.write(expected(source, binary))


main()
