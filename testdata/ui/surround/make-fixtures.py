#!/usr/bin/python3
"""Makes the keypad surround fixtures (python3-pil): a 40 x 30 bezel, its door-open picture and
its key mask. Run it in this folder.

Mask: a black frame (outside the bezel), white (no key) inside, and 6 x 6 squares:
  (2, 2)   F1 (128, 128, 128)
  (10, 2)  (250, 5, 5), nearest to Tab
  (18, 2)  (0, 128, 64), half-way between F4 (0, 128, 0) and F5 (0, 128, 128), and as far from F8
  (26, 2)  the power key (255, 128, 64)
  (2, 12)  the storage-card door (0, 255, 0)
"""
from PIL import Image

WIDTH, HEIGHT = 40, 30

mask = Image.new("RGB", (WIDTH, HEIGHT), (0, 0, 0))
for y in range(1, HEIGHT - 1):
    for x in range(1, WIDTH - 1):
        mask.putpixel((x, y), (255, 255, 255))
for (left, top), colour in [((2, 2), (128, 128, 128)), ((10, 2), (250, 5, 5)), ((18, 2), (0, 128, 64)),
                            ((26, 2), (255, 128, 64)), ((2, 12), (0, 255, 0))]:
    for y in range(top, top + 6):
        for x in range(left, left + 6):
            mask.putpixel((x, y), colour)
mask.save("unit-mask.bmp")

Image.new("RGB", (WIDTH, HEIGHT), (60, 60, 60)).save("unit.bmp")
Image.new("RGB", (WIDTH, HEIGHT), (200, 180, 0)).save("unit-open.bmp")
