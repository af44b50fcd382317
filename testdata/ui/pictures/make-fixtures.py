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

# Windows bitmap files as outside programs write them: the splash picture (24 bits) and the same
# picture in 32, 8 and 1 bits a pixel, each pixel telling its place.
splash = Image.new("RGB", (200, 120))
for y in range(120):
    for x in range(200):
        splash.putpixel((x, y), (x, y * 2, 255 - x))
splash.save("splash_200x120.bmp")
splash.convert("RGBA").save("splash_200x120_32.bmp")
few = Image.new("P", (13, 7))
few.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255] + [0] * (3 * 251))
for y in range(7):
    for x in range(13):
        few.putpixel((x, y), (x + y) % 5)
few.save("five_colours_13x7.bmp")
bits = Image.new("1", (11, 5))
for y in range(5):
    for x in range(11):
        bits.putpixel((x, y), 255 if (x * y) % 3 == 0 else 0)
bits.save("one_bit_11x5.bmp")
