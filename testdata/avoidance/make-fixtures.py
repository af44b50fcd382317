#!/usr/bin/python3
# Makes the DXF avoidance-zone fixtures with ezdxf (Debian python3-ezdxf), a DXF writer
# independent of ours. Coordinates are metres.
#
#   zones.avoid.dxf   a closed square (10 m, clockwise as drawn) and an open triangle whose last
#                     two points coincide: two polygon zones
#   line.avoid.dxf    a closed square and a LINE: the LINE fails the file
#   arc.avoid.dxf     a closed polyline with one bulged (arc) segment: the arc fails the file
#   far.avoid.dxf     a closed square 300 km east of the others: beyond the site's extents
#
# Run from this folder: ./make-fixtures.py
import ezdxf


def drawing():
    doc = ezdxf.new("R2000")
    return doc, doc.modelspace()


def save(doc, name):
    doc.saveas(name)


doc, msp = drawing()
msp.add_lwpolyline([(1000, 2000), (1000, 2010), (1010, 2010), (1010, 2000)], close=True)
msp.add_lwpolyline([(1020, 2000), (1030, 2000), (1025, 2008), (1025, 2008)])
save(doc, "zones.avoid.dxf")

doc, msp = drawing()
msp.add_lwpolyline([(1000, 2000), (1010, 2000), (1010, 2010), (1000, 2010)], close=True)
msp.add_line((1000, 2020), (1010, 2020))
save(doc, "line.avoid.dxf")

doc, msp = drawing()
msp.add_lwpolyline([(1000, 2000, 0, 0, 0), (1010, 2000, 0, 0, 0.5), (1010, 2010, 0, 0, 0), (1000, 2010, 0, 0, 0)],
                   format="xyseb", close=True)
save(doc, "arc.avoid.dxf")

doc, msp = drawing()
msp.add_lwpolyline([(301000, 2000), (301010, 2000), (301010, 2010), (301000, 2010)], close=True)
save(doc, "far.avoid.dxf")
