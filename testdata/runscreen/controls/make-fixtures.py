#!/usr/bin/python3
"""Makes the picture fixtures of the run-screen control tests (python3-pil)."""
from PIL import Image, ImageDraw

GREY = (192, 192, 192)

# The direction arrows, 22 x 22 on light grey: up (forward) and down (reverse).
for name, points in [("arrow_forward_22.png", [(11, 2), (20, 12), (14, 12), (14, 20), (8, 20), (8, 12), (2, 12)]),
                     ("arrow_reverse_22.png", [(11, 20), (20, 10), (14, 10), (14, 2), (8, 2), (8, 10), (2, 10)])]:
    arrow = Image.new("RGB", (22, 22), GREY)
    ImageDraw.Draw(arrow).polygon(points, fill=(0, 0, 160))
    arrow.save(name)

# The vertical guidance method pictures: a strip of two 140 x 50 images and two single ones, each
# a coloured bar with its number of dots, on white (transparent).
def method_picture(width, count, colour):
    image = Image.new("RGB", (width, 50), (255, 255, 255))
    draw = ImageDraw.Draw(image)
    for n in range(count):
        x = n * 140
        draw.rectangle([x + 10, 30, x + 130, 40], fill=colour)
        for d in range(n + 1):
            draw.ellipse([x + 10 + d * 14, 8, x + 20 + d * 14, 18], fill=(0, 0, 0))
    return image
method_picture(280, 2, (200, 80, 0)).save("method_strip_2x140.png")
method_picture(140, 1, (0, 140, 0)).save("method_564.png")
method_picture(140, 1, (0, 0, 200)).save("method_5611.png")

# The strike marks: two 16 x 16 black triangles on white, pointing right (x 0) and left (x 16).
marks = Image.new("RGB", (32, 16), (255, 255, 255))
draw = ImageDraw.Draw(marks)
draw.polygon([(1, 2), (14, 8), (1, 14)], fill=(0, 0, 0))
draw.polygon([(30, 2), (17, 8), (30, 14)], fill=(0, 0, 0))
marks.save("strike_marks_32x16.png")

# The receivers: a 20 x 56 blade receiver and a 24 x 120 mast receiver, dark bodies with a lighter
# window, on light grey (which the control turns into the dialog's face colour).
for name, size in [("receiver_blade_20x56.png", (20, 56)), ("receiver_mast_24x120.png", (24, 120))]:
    w, h = size
    receiver = Image.new("RGB", size, GREY)
    draw = ImageDraw.Draw(receiver)
    draw.rectangle([2, 0, w - 3, h - 1], fill=(60, 60, 60))
    draw.rectangle([5, 3, w - 6, h - 4], fill=(230, 200, 60))
    receiver.save(name)

# A one-colour diagram larger than some of the controls it is shown in.
diagram = Image.new("RGB", (90, 40), (255, 255, 255))
draw = ImageDraw.Draw(diagram)
draw.line([(0, 39), (45, 0), (89, 39)], fill=(0, 0, 200), width=3)
draw.rectangle([40, 18, 50, 28], fill=(200, 0, 0))
diagram.save("diagram_90x40.png")

# The sign soft key's picture: a plus over a minus, 24 x 24 on white.
sign = Image.new("RGB", (24, 24), (255, 255, 255))
draw = ImageDraw.Draw(sign)
draw.rectangle([10, 2, 13, 12], fill=(0, 0, 0))
draw.rectangle([5, 6, 18, 8], fill=(0, 0, 0))
draw.rectangle([5, 17, 18, 19], fill=(0, 0, 0))
sign.save("sign_key_24.png")
