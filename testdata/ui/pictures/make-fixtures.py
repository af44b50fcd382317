#!/usr/bin/python3
"""Makes the picture fixtures of the floating page tests (python3-pil)."""
from PIL import Image

# A colour ramp larger than a 100 x 60 page in both directions: each pixel tells its place.
ramp = Image.new("RGB", (105, 65))
for y in range(65):
    for x in range(105):
        ramp.putpixel((x, y), (x * 2, y * 3, 128))
ramp.save("ramp_105x65.png")

# A small bitmap that fits: a blue square with a yellow cross.
small = Image.new("RGB", (21, 15), (0, 0, 200))
for i in range(21):
    small.putpixel((i, 7), (250, 220, 0))
for j in range(15):
    small.putpixel((10, j), (250, 220, 0))
small.save("small_21x15.png")

# A strip of three 16 x 16 images on white (white is transparent): red, green and blue discs.
strip = Image.new("RGB", (48, 16), (255, 255, 255))
for n, colour in enumerate([(220, 0, 0), (0, 160, 0), (0, 0, 220)]):
    for y in range(16):
        for x in range(16):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 49:
                strip.putpixel((n * 16 + x, y), colour)
strip.save("strip_3x16.png")
