#!/usr/bin/python3
# Makes the drawing backdrop fixtures with ezdxf (Debian python3-ezdxf), a DXF writer independent
# of ours, and writes beside the drawing what the backdrop reader must make of it:
#
#   backdrop.dxf         R2000 ASCII: lines, a polyline, a point, a circle, an arc and a text on a
#                        layer that is on, a layer that is off, a frozen layer, a layer the LAYER
#                        table does not hold, and a second LAYER entry that repeats the first
#                        layer's name in other case (frozen, another colour: it must change
#                        nothing); a LINE whose ends differ only in z
#   expected-metres.txt  the entities read with the display distance in metres
#   expected-feet.txt    the same drawing read with the display distance in international feet
#
# An expected line is one entity: its kind, the DXF colour number it is drawn in (the entity's
# own, or its layer's for BYLAYER), then integer points in 0.0001 m from the integer origin. The
# origin is the drawing's first drawn point in metres, each coordinate truncated to whole metres;
# a point is ((x - origin x) / 0.0001, (y - origin y) / 0.0001) truncated. Kinds:
#   LINE colour x0 y0 x1 y1
#   POLYLINE colour n x y ...
#   POINT colour x y
#   CIRCLE colour cx cy radius
#   ARC colour cx cy
#   TEXT colour x y              (the insertion point)
# Entities on the hidden layers and the LINE of one plan point are not listed. The comparison
# allows one integer unit, the rounding of the two programs' divisions.
#
# Run from this folder: ./make-fixtures.py
import io
import math

import ezdxf

ORIGIN_LAYER_COLOUR = 1
FEET = 0.3048  # metres per international foot


def build(doc):
    doc.layers.add("Kerb", color=ORIGIN_LAYER_COLOUR)
    doc.layers.add("Off", color=4).off()
    doc.layers.add("Frozen", color=5).freeze()
    # Renamed to "KERB" in the file text: ezdxf refuses a second entry of a name.
    doc.layers.add("KERB_AGAIN", color=6).freeze()
    msp = doc.modelspace()
    msp.add_line((1000.25, 2000.5), (1010.75, 2000.5), dxfattribs={"layer": "Kerb"})
    msp.add_line((1000, 2000), (1001, 2001), dxfattribs={"layer": "Off", "color": 2})
    msp.add_lwpolyline([(1000, 2000), (1003, 2003)], dxfattribs={"layer": "Frozen"})
    msp.add_line((1001.5, 2001.5), (1006.5, 2004.5), dxfattribs={"layer": "kerb"})
    msp.add_point((1004.125, 2006.875), dxfattribs={"layer": "NotInTable", "color": 3})
    msp.add_line((1005, 2005, 0), (1005, 2005, 10), dxfattribs={"layer": "Kerb"})
    msp.add_circle((1020, 2010), 2.5, dxfattribs={"color": 2})
    msp.add_lwpolyline([(1000, 2000), (1010, 2000), (1010, 2010)], dxfattribs={"layer": "Kerb", "color": 5})
    msp.add_text("Pad", dxfattribs={"height": 1.5, "layer": "Kerb", "insert": (1002, 2003)})
    msp.add_arc((1030, 2000), 3, 0, 90, dxfattribs={"color": 4})


def colour_of(doc, entity):
    if entity.dxf.color != 256:
        return entity.dxf.color
    layer = entity.dxf.layer
    return doc.layers.get(layer).color if doc.layers.has_entry(layer) else 256


def visible(doc, entity):
    name = entity.dxf.layer
    if not doc.layers.has_entry(name):
        return True
    layer = doc.layers.get(name)
    return layer.is_on() and not layer.is_frozen()


class Converter:
    def __init__(self, factor):
        self.factor = factor
        self.origin = None

    def point(self, x, y):
        mx, my = x * self.factor, y * self.factor
        if self.origin is None:
            self.origin = (math.trunc(mx), math.trunc(my))
        return [math.trunc((mx - self.origin[0]) / 0.0001), math.trunc((my - self.origin[1]) / 0.0001)]


def expected(doc, factor):
    convert = Converter(factor)
    lines = []
    for e in doc.modelspace():
        if not visible(doc, e):
            continue
        colour = colour_of(doc, e)
        kind = e.dxftype()
        if kind == "LINE":
            s, t = e.dxf.start, e.dxf.end
            if s.x == t.x and s.y == t.y:
                continue
            fields = ["LINE", colour] + convert.point(s.x, s.y) + convert.point(t.x, t.y)
        elif kind == "LWPOLYLINE":
            points = [p for p in e.get_points("xy")]
            fields = ["POLYLINE", colour, len(points)]
            for x, y in points:
                fields += convert.point(x, y)
        elif kind == "POINT":
            fields = ["POINT", colour] + convert.point(e.dxf.location.x, e.dxf.location.y)
        elif kind == "CIRCLE":
            c = e.dxf.center
            fields = ["CIRCLE", colour] + convert.point(c.x, c.y) + [math.trunc(e.dxf.radius * factor / 0.0001)]
        elif kind == "ARC":
            c = e.dxf.center
            fields = ["ARC", colour] + convert.point(c.x, c.y)
        elif kind == "TEXT":
            fields = ["TEXT", colour] + convert.point(e.dxf.insert.x, e.dxf.insert.y)
        else:
            raise ValueError(kind)
        lines.append(" ".join(str(f) for f in fields))
    return "\n".join(lines) + "\n"


def main():
    doc = ezdxf.new("R2000")
    build(doc)
    stream = io.StringIO()
    doc.write(stream)
    text = stream.getvalue().replace("\nKERB_AGAIN\n", "\nKERB\n")
    assert text != stream.getvalue()
    with open("backdrop.dxf", "wb") as f:
        f.write(text.encode("ascii"))
    with open("expected-metres.txt", "w") as f:
        f.write(expected(doc, 1.0))
    with open("expected-feet.txt", "w") as f:
        f.write(expected(doc, FEET))


main()
