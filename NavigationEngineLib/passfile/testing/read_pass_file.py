#!/usr/bin/env python3
"""An independent reader of pass files, written from the format's description alone.

Prints the header, the dictionary entries ("tag NAME type N number M") and then one line per
record ("NAME = value"), or "error: ..." and exit status 1 for a file it cannot read.
"""
import struct
import sys


class Nibbles:
    def __init__(self, data, start=0):
        self.data = data
        self.pos = start  # in nibbles

    def end(self):
        return self.pos >= 2 * len(self.data)

    def nibble(self):
        if self.end():
            raise ValueError("past the end at nibble %d" % self.pos)
        byte = self.data[self.pos // 2]
        value = byte >> 4 if self.pos % 2 == 0 else byte & 0xF
        self.pos += 1
        return value

    def number(self, count):
        value = 0
        for _ in range(count):
            value = (value << 4) | self.nibble()
        return value

    def packed(self):
        first = self.nibble()
        if first & 0x8:
            return first & 0x7
        if first & 0x4:
            return 8 + (((first & 0x3) << 4) | self.nibble())
        if first & 0x2:
            return 72 + (((first & 0x1) << 8) | self.number(2))
        if first == 0x1:
            return 584 + self.number(3)
        raise ValueError("no packed number starts with nibble 0 (at %d)" % (self.pos - 1))

    def raw(self, size):
        return bytes(self.number(2) for _ in range(size))

    def text8(self):
        chars = []
        while True:
            c = self.number(2)
            if c == 0:
                return bytes(chars).decode("latin-1")
            chars.append(c)

    def text16(self):
        chars = []
        while True:
            c = self.number(4)
            if c == 0:
                return "".join(chars)
            chars.append(chr(c))


WIDTHS = {0: 1, 1: 1, 2: 2, 3: 2, 4: 3, 5: 3, 6: 4, 7: 4, 8: 8, 9: 8}


def value(reader, kind):
    if kind in WIDTHS:
        width = WIDTHS[kind]
        v = reader.number(width)
        if kind % 2 == 0 and v >= 1 << (4 * width - 1):  # the signed types
            v -= 1 << (4 * width)
        return str(v)
    if kind == 10:
        return repr(struct.unpack("<f", reader.raw(4))[0])
    if kind == 11:
        return repr(struct.unpack("<d", reader.raw(8))[0])
    if kind == 12:
        return repr(reader.text8())
    if kind == 13:
        return repr(reader.text16())
    if kind == 14:
        return "-"
    if kind == 15:
        return "(%s)" % ", ".join(repr(v) for v in struct.unpack("<3d", reader.raw(24)))
    if kind == 16:
        return str(reader.nibble())
    raise ValueError("type %d" % kind)


def dictionary(reader):
    tags = {}
    lines = []
    while True:
        name = reader.text8()
        if not name:
            return tags, lines
        kind = reader.nibble()
        if kind == 0xF:
            kind = 15 + reader.packed()
        number = reader.packed()
        tags[number] = (name, kind)
        lines.append("tag %s type %d number %d" % (name, kind, number))


def main(path, typed=False):
    data = open(path, "rb").read()
    if len(data) < 8 or data[0] != 0x10:
        raise ValueError("not a pass file")
    kind, header, offset = struct.unpack(">HBI", data[1:8])
    print("kind %d header %d %d dictionary %d size %d" % (kind, header >> 4, header & 0xF, offset, len(data)))
    if offset:
        tags, lines = dictionary(Nibbles(data, 2 * offset))
        records = Nibbles(data[:offset], 16)
    else:
        reader = Nibbles(data, 16)
        tags, lines = dictionary(reader)
        records = reader
    for line in lines:
        print(line)
    while not records.end():
        # A single zero nibble at the end pads the last byte.
        if records.pos == 2 * len(records.data) - 1 and records.data[-1] & 0xF == 0:
            break
        number = records.packed()
        if number not in tags:
            raise ValueError("tag number %d is not in the dictionary" % number)
        name, kind = tags[number]
        label = "%s/%d" % (name, kind) if typed else name
        print("%s = %s" % (label, value(records, kind)))


if __name__ == "__main__":
    try:
        main(sys.argv[1], "--types" in sys.argv[2:])
    except (ValueError, OSError, struct.error) as error:
        print("error: %s" % error)
        sys.exit(1)
