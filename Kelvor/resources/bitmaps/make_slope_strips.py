#!/usr/bin/env python3
"""Writes the direction icon strips of the slope lines on the information screens.

Each strip holds three cells side by side: 0 a slope falling to the right (negative), 1 level,
2 a slope rising to the right (positive). The large strips have 32 x 24 cells, the small ones
16 x 14. The excavator strips mark the bucket with a block at the centre of the line. Pixel (0, 0)
is the key colour that the line drawing treats as transparent. Run once; the PNGs are checked in.
"""
import struct
import zlib

KEY = (255, 0, 255)
INK = (0, 0, 0)


def png(path, width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def strip(cell_w, cell_h, bucket):
    width = 3 * cell_w
    pixels = [KEY] * (width * cell_h)
    thick = 2 if cell_h >= 24 else 1
    margin = 2
    rise = (cell_h - 2 * margin - 2 * thick) // 2
    for cell, sense in enumerate((-1, 0, 1)):
        x0 = cell * cell_w + margin
        x1 = (cell + 1) * cell_w - margin - 1
        for x in range(x0, x1 + 1):
            t = (x - x0) / (x1 - x0)
            centre = cell_h / 2 - sense * rise * (2 * t - 1)
            for dy in range(-thick, thick):
                y = int(round(centre)) + dy
                if 0 <= y < cell_h:
                    pixels[y * width + x] = INK
        if bucket:
            half = max(2, cell_h // 8)
            cx = cell * cell_w + cell_w // 2
            for y in range(cell_h // 2 - half, cell_h // 2 + half):
                for x in range(cx - half, cx + half):
                    pixels[y * width + x] = INK
    return width, cell_h, pixels


for name, cell_w, cell_h, bucket in (("slope_large", 32, 24, False), ("slope_small", 16, 14, False),
                                     ("bucket_slope_large", 32, 24, True), ("bucket_slope_small", 16, 14, True)):
    png(name + ".png", *strip(cell_w, cell_h, bucket))
