#!/usr/bin/env python3
# Reference points of clothoids for Alignment geometry tests: x = integral of cos(t^2 / (2 A^2)),
# y = integral of sin(t^2 / (2 A^2)) from 0 to l, by composite Simpson's rule with 200000
# intervals (error far below 1e-9 m at these lengths). Prints the C++ table rows.
import math

def clothoid(l, a2, n=200000):
    h = l / n
    sx = sy = 0.0
    for i in range(n + 1):
        t = i * h
        w = 1 if i in (0, n) else (4 if i % 2 else 2)
        p = t * t / (2 * a2)
        sx += w * math.cos(p)
        sy += w * math.sin(p)
    return sx * h / 3, sy * h / 3

for l, a2 in [(20.0, 8000.0), (40.0, 8000.0), (80.0, 8000.0), (150.0, 30000.0), (300.0, 30000.0)]:
    x, y = clothoid(l, a2)
    print("    {%.1f, %.1f, %.12f, %.12f}," % (l, a2, x, y))
