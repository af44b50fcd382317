#!/usr/bin/python3
# Makes one drawing in every DXF version that current CAD programs save, with ezdxf (Debian
# python3-ezdxf), and writes beside each file what ezdxf reads from it, in the expected-line form
# of make-fixtures.py:
#
#   version-<V>-lf.dxf    ASCII, "\n" line ends       version-<V>.txt
#   version-<V>-bin.dxf   binary                      version-<V>.txt (Z values as in the ASCII file)
#
# for V in R12, R2000, R2010, R2013 and R2018. The drawing has lines, polylines (2D, 3D and, from
# R2000 on, lightweight), 3D faces, points, text and a block with an insert, all at heights, so
# that a reader which drops Z or stops at a group code of a later version shows it. Files from
# R2013 on carry group codes 160..169 and 400..481 (in $REQUIREDVERSIONS, true colours, handles
# of the objects section), which the older files do not.
#
# Run from this folder: ./make-versions.py
import ezdxf

from importlib.machinery import SourceFileLoader

fixtures = SourceFileLoader("fixtures", "make-fixtures.py").load_module()

VERSIONS = ["R12", "R2000", "R2010", "R2013", "R2018"]


def build(doc, version):
    doc.layers.add("Kerb", color=1)
    block = doc.blocks.new("Mark", base_point=(1, 1, 0.5))
    block.add_line((0, 0, 0.5), (2, 0, 1.5))
    block.add_line((2, 0, 1.5), (2, 2, 2.25))
    msp = doc.modelspace()
    msp.add_line((1000.5, 2000.25, 101.125), (1010.75, 2004.5, 102.875), dxfattribs={"layer": "Kerb"})
    if version != "R12":
        # A true colour writes group 420.
        msp.add_line((1000, 2000, 100), (1001, 2001, 100.5), dxfattribs={"true_color": 0x20A0F0})
    msp.add_point((1005.5, 2003.5, 99.75))
    msp.add_3dface([(1000, 2000, 100), (1010, 2000, 101), (1010, 2010, 102.5), (1000, 2010, 103.25)])
    msp.add_polyline2d([(1000, 2000), (1020, 2000), (1020, 2020)], dxfattribs={"layer": "Kerb"})
    msp.add_polyline3d([(1000, 2000, 100), (1001.5, 2002, 103), (1004, 2005, 106.5)])
    if version != "R12":
        msp.add_lwpolyline([(1000, 2000, 0.5), (1010, 2000, 0), (1010, 2010, -1)], format="xyb",
                           dxfattribs={"closed": True, "elevation": 98.5})
    text = msp.add_text("Pad 1", dxfattribs={"height": 2})
    text.set_placement((1010, 2024, 100.5), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
    msp.add_blockref("Mark", (1030, 2030, 104), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2})


def main():
    for version in VERSIONS:
        doc = ezdxf.new(version)
        build(doc, version)
        ascii_name, binary_name = "version-%s-lf.dxf" % version, "version-%s-bin.dxf" % version
        fixtures.save(doc, ascii_name, "\n", False)
        fixtures.save(doc, binary_name, "", True)
        expected = fixtures.expected(ascii_name, False)
        if fixtures.expected(binary_name, True) != expected:
            raise SystemExit("ezdxf reads %s otherwise than %s" % (binary_name, ascii_name))
        with open("version-%s.txt" % version, "w") as f:
            f.write(expected)


if __name__ == "__main__":
    main()
