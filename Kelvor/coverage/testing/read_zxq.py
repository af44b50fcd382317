#!/usr/bin/env python3
"""An independent reader of ZXQ grid files, written from the file format alone, for the tests.

Prints one line per fact: the header, the grid parameters, the type record, then one line per
block record in file order with its origin and its cells decoded by the cell size:
    header <version>|<path>|<description>|<type> <w2> <w3> <w4> <long> H=<H>
    grid s=<cell size> N=<n> C=<bytes per cell> P=<p> size=<file size>
    typerecord <hex>
    block <x> <y> offset=<offset> cells=<number of cells that differ from the no-value cell>
    cell <x> <y> <i> <fields...>       (each cell that differs from the no-value cell)
Exits with 2 on anything it cannot read.
"""
import struct
import sys

NO_VALUE = {
    5: None,  # depends on the type code
    8: (-0x80000000, 0),
    25: (0, 0, 0, 0, 1e308, 1e308),
    29: (0, 0, 0, -0x80000000, 0, 1e308, 1e308),
}
LAYOUT = {5: "<Bi", 8: "<ii", 25: "<BHHidd", 29: "<BHHiidd"}


def text(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("latin-1"), end + 1


def main(path):
    data = open(path, "rb").read()
    version, at = text(data, 0)
    file_path, at = text(data, at)
    description, at = text(data, at)
    type_code, w2, w3, w4, long_word = struct.unpack_from("<HHHHI", data, at)
    header = at + 12
    print(f"header {version}|{file_path}|{description}|{type_code} {w2} {w3} {w4} {long_word} H={header}")
    marker, s, n, c = struct.unpack_from("<BIII", data, header)
    if marker != 0x0A:
        sys.exit(2)
    p = 22 if version < "Version 2.7 " else 42
    print(f"grid s={s} N={n} C={c} P={p} size={len(data)}")
    print("typerecord " + data[header + 13:header + p].hex())
    no_value = NO_VALUE[c] if c != 5 else ((0 if type_code == 13 else 0xFF), 0)
    record = 9 + n * n * c
    offset = header + p
    while offset < len(data):
        marker, x, y = struct.unpack_from("<Bii", data, offset)
        if marker != 0x0B:
            sys.exit(2)
        changed = []
        for i in range(n * n):
            at = offset + 9 + i * c
            if at + c > len(data):
                break
            cell = struct.unpack_from(LAYOUT[c], data, at)
            if cell != no_value:
                changed.append((i, cell))
        print(f"block {x} {y} offset={offset} cells={len(changed)}")
        for i, cell in changed:
            print(f"cell {x} {y} {i} " + " ".join(repr(v) for v in cell))
        offset += record


if __name__ == "__main__":
    main(sys.argv[1])
