#!/usr/bin/env python3
"""Writes the set-up and calibration dialogs' pictures into Kelvor/resources/pictures/ and their
list screenpictures.qrc, and the paving program's slope line strips, status bar icons and list
arrows into Kavren/resources/pictures/ and its screenpictures.qrc. A few pictures that both
programs show the same are copied from the other program's folder.

Each picture is a line drawing of what its screen asks of the operator, in the dialogs' manner:
black lines on white, the machine in grey, the sensor in green, what the operator measures or
marks in red, pins named with stroke letters. Run it by hand after changing a picture and check
in what it writes; the build only embeds the files.
"""
import math
import os
import shutil

from make_diagnostics_pictures import letter
from make_runscreen_pictures import BLACK, GREEN, GREY, RED, WHITE, Canvas, Pen, bucket, sensor_combo, sensor_shape
from make_setup_pictures import BLUE, DARK, YELLOW

HERE = os.path.dirname(os.path.abspath(__file__))
KELVOR = os.path.join(HERE, "..", "Kelvor", "resources")
KAVREN = os.path.join(HERE, "..", "Kavren", "resources")
BODY = (128, 128, 128)
THIN = 0.012
HEAD = 0.1  # arrow heads, as a share of the picture


def measure(p, a, b, colour=RED):
    """What the operator measures: a thin line between two points with a bar across each end."""
    p.line(a[0], a[1], b[0], b[1], width=THIN, colour=colour)
    du, dv = b[0] - a[0], (b[1] - a[1]) * p.h / p.w
    length = (du * du + dv * dv) ** 0.5 or 1
    nu, nv = -dv / length * 0.03, du / length * 0.03 * p.w / p.h
    for u, v in (a, b):
        p.line(u - nu, v - nv, u + nu, v + nv, width=THIN, colour=colour)


def pin(p, u, v, r=0.025):
    p.disc(u, v, r, colour=WHITE)
    p.ring(u, v, r)


def ground(p, v=0.92):
    p.line(0.02, v, 0.98, v, width=0.015)


# --- valve speed: the blade from behind and the movement of the valve under test (88 x 72) ------

def valve(kind):
    def draw(p):
        if kind == "tilt":
            # The blade tipped about its middle, a turning arrow over it.
            p.poly((0.12, 0.66), (0.88, 0.54), (0.88, 0.74), (0.12, 0.86), colour=BODY)
            p.ring(0.5, 0.62, 0.36, 205, 335)
            p.arrow(0.8, 0.38, 0.83, 0.45, head=HEAD)
            p.arrow(0.2, 0.38, 0.17, 0.45, head=HEAD)
            ground(p, 0.92)
            return
        p.poly((0.12, 0.6), (0.88, 0.6), (0.88, 0.8), (0.12, 0.8), colour=BODY)
        if kind == "lift":
            for u in (0.22, 0.78):
                p.double_arrow(u, 0.08, u, 0.52, head=HEAD)
        elif kind == "left":
            p.double_arrow(0.18, 0.08, 0.18, 0.52, head=HEAD)
        elif kind == "right":
            p.double_arrow(0.82, 0.08, 0.82, 0.52, head=HEAD)
        else:  # sideshift
            p.double_arrow(0.12, 0.35, 0.88, 0.35, head=HEAD)
        ground(p, 0.92)
    return draw


# --- blade wear: the cutting edge height (120 x 150) ---------------------------------------------

def height_mark(p, u, top, bottom, reach):
    """The measured height: red lines from the two points out to u and an arrow between them."""
    p.line(reach[0], top, u + 0.04, top, width=THIN, colour=RED)
    p.line(reach[1], bottom, u + 0.04, bottom, width=THIN, colour=RED)
    p.double_arrow(u, top, u, bottom, head=0.06)


def blade_wear(kind):
    def draw(p):
        ground(p, 0.94)
        if kind == "miller":
            # The drum seen from the side with its cutting tools; the tool length is measured from
            # the tip of the lowest tool to the drum surface.
            p.disc(0.45, 0.42, 0.26, colour=BODY)
            for k in range(8):
                a = math.radians(k * 45 + 90)
                c, s_ = math.cos(a), math.sin(a) * p.w / p.h
                p.line(0.45 + 0.26 * c, 0.42 + 0.26 * s_, 0.45 + 0.4 * c, 0.42 + 0.4 * s_, width=0.05)
            surface, tip = 0.42 + 0.26 * p.w / p.h, 0.42 + 0.4 * p.w / p.h
            p.line(0.45, surface, 0.78, surface, width=THIN, colour=RED)
            p.line(0.47, tip, 0.78, tip, width=THIN, colour=RED)
            measure(p, (0.74, surface), (0.74, tip))
            return
        if kind == "scraper":
            # The bowl from the side, its cutting edge bolted across the front of the floor; the
            # bolts common to the whole edge are the ones along its middle.
            p.poly((0.3, 0.15), (0.95, 0.15), (0.95, 0.62), (0.45, 0.62), (0.3, 0.45), colour=BODY)
            p.poly((0.12, 0.64), (0.5, 0.64), (0.5, 0.72), (0.12, 0.88), colour=DARK)
            bolt, edge = (0.36, 0.68), (0.12, 0.88)
            p.disc(bolt[0], bolt[1], 0.025, colour=WHITE)
            height_mark(p, 0.7, bolt[1], edge[1], (bolt[0], edge[0]))
            return
        # The moldboard from the side: a curved plate with the cutting edge bolted on its foot.
        top = 0.08 if kind == "dozer" else 0.3
        p.path((0.62, top), (0.4, top + 0.05), (0.3, top + 0.2), (0.3, 0.6), (0.36, 0.7), width=0.05)
        p.poly((0.3, 0.64), (0.44, 0.64), (0.38, 0.93), (0.24, 0.93), colour=DARK)
        bolt, edge = (0.36, 0.7), (0.3, 0.93)
        p.disc(bolt[0], bolt[1], 0.028, colour=WHITE)
        height_mark(p, 0.72, bolt[1], edge[1], (bolt[0], edge[0]))
    return draw


# --- sensor calibration by turning round: the machine from above (120 x 120) ---------------------
#
# Page 0 shows the machine parked with the blade's ends and the machine's front and rear marked on
# the ground (red); page 1 the machine turned round with the blade set on its marks; page 2 the
# machine turned round again (or moved) onto the front and rear marks.

MACHINES = {
    # kind: (length, width, where the blade is from the front as a share of the length)
    "dozer": (0.42, 0.34, 0.0),
    "grader": (0.46, 0.26, 0.45),
    "scraper": (0.46, 0.3, 0.7),
    "towed scraper": (0.46, 0.3, 0.7),
    "carry-all scraper": (0.46, 0.3, 0.6),
    "wheel loader": (0.42, 0.32, 0.0),
    "wheel tractor": (0.42, 0.32, 0.0),
    "compactor": (0.42, 0.34, 0.0),
    "generic": (0.42, 0.32, 0.0),
}


def machine_from_above(p, kind, front, facing):
    """The machine seen from above with its front at u = front, facing -1 (left) or +1 (right)."""
    length, width, at = MACHINES[kind]
    rear = front - facing * length
    lo, hi = min(front, rear), max(front, rear)
    top, bottom = 0.5 - width / 2, 0.5 + width / 2

    def u(share):  # a point along the machine, 0 at the front, 1 at the rear
        return front - facing * length * share

    if kind == "dozer":
        p.poly((lo + 0.03, top), (hi, top), (hi, top + 0.07), (lo + 0.03, top + 0.07), colour=DARK)
        p.poly((lo + 0.03, bottom - 0.07), (hi, bottom - 0.07), (hi, bottom), (lo + 0.03, bottom), colour=DARK)
        p.poly((lo + 0.04, top + 0.07), (hi - 0.02, top + 0.07), (hi - 0.02, bottom - 0.07),
               (lo + 0.04, bottom - 0.07), colour=BODY)
    elif kind in ("scraper", "carry-all scraper", "towed scraper"):
        hitch = u(0.35)
        if kind == "towed scraper":  # the tractor pulling it is left out; its drawbar is shown
            p.line(u(0.0), 0.5, hitch, 0.5, width=0.03)
        else:
            p.poly((u(0.0), top + 0.05), (u(0.3), top + 0.05), (u(0.3), bottom - 0.05), (u(0.0), bottom - 0.05),
                   colour=BODY)
            p.line(u(0.3), 0.5, hitch, 0.5, width=0.03)
        p.poly((hitch, top), (u(1.0), top), (u(1.0), bottom), (hitch, bottom), colour=BODY)
        for share in ((0.1, 0.9) if kind != "towed scraper" else (0.9,)):
            p.poly((u(share) - 0.03, top - 0.04), (u(share) + 0.03, top - 0.04), (u(share) + 0.03, top),
                   (u(share) - 0.03, top), colour=BLACK)
            p.poly((u(share) - 0.03, bottom), (u(share) + 0.03, bottom), (u(share) + 0.03, bottom + 0.04),
                   (u(share) - 0.03, bottom + 0.04), colour=BLACK)
    else:
        p.poly((lo + 0.03, top + 0.04), (hi, top + 0.04), (hi, bottom - 0.04), (lo + 0.03, bottom - 0.04),
               colour=BODY)
        if kind == "compactor":
            p.poly((u(0.05), top), (u(0.25), top), (u(0.25), bottom), (u(0.05), bottom), colour=DARK)
            wheels = (0.8,)
        elif kind == "grader":
            wheels = (0.05, 0.75, 0.92)
        else:
            wheels = (0.2, 0.8)
        for share in wheels:
            for v0 in (top - 0.02, bottom - 0.04):
                p.poly((u(share) - 0.035, v0), (u(share) + 0.035, v0), (u(share) + 0.035, v0 + 0.06),
                       (u(share) - 0.035, v0 + 0.06), colour=BLACK)
    # The cab, then the blade (or bucket) across the machine.
    cab = u(0.55 if kind not in ("scraper", "carry-all scraper", "towed scraper") else 0.15)
    if kind != "towed scraper":
        p.poly((cab - 0.04, 0.42), (cab + 0.04, 0.42), (cab + 0.04, 0.58), (cab - 0.04, 0.58), colour=WHITE)
        p.ring(cab, 0.5, 0.035)
    blade_u = u(at) + facing * 0.02
    p.line(blade_u, 0.5 - width / 2 - 0.08, blade_u, 0.5 + width / 2 + 0.08, width=0.035)
    return blade_u


def marks(p, blade_u, front, rear, width):
    for v in (0.5 - width / 2 - 0.16, 0.5 + width / 2 + 0.1):
        p.line(blade_u, v, blade_u, v + 0.06, width=0.025, colour=RED)
    for u in (front, rear):
        p.line(u, 0.5 - width / 2 - 0.04, u, 0.5 - width / 2 - 0.1, width=0.025, colour=RED)
        p.line(u, 0.5 + width / 2 + 0.04, u, 0.5 + width / 2 + 0.1, width=0.025, colour=RED)


def turn_round(kind, page):
    def draw(p):
        length, width, at = MACHINES[kind]
        # Page 0: facing right with the blade at the middle; the blade stands 0.02 ahead of its
        # place along the machine.
        blade = 0.5
        front0 = blade + length * at - 0.02
        rear0 = front0 - length
        if page == 0:
            machine_from_above(p, kind, front0, +1)
        elif page == 1:
            # Turned round, the blade on its marks: the machine now lies on the other side of it.
            machine_from_above(p, kind, blade - length * at + 0.02, -1)
            p.ring(0.5, 0.2, 0.1, 180, 360)
            p.arrow(0.4, 0.2, 0.4, 0.26, head=HEAD)
        else:
            # Turned round on the front and rear marks.
            machine_from_above(p, kind, rear0, -1)
            p.arrow(0.62, 0.95, 0.38, 0.95, head=HEAD)
        marks(p, blade, front0, rear0, width)
    return draw


# --- the excavator's dimension pages (160 x 140 and 150 x 140) ----------------------------------

def excavator_body(p):
    p.poly((0.02, 0.55), (0.3, 0.55), (0.3, 0.78), (0.02, 0.78), colour=BODY)
    p.poly((0.0, 0.8), (0.34, 0.8), (0.3, 0.92), (0.04, 0.92), colour=BLACK)


def named(p, points):
    for name, (u, v), (du, dv) in points:
        pin(p, u, v)
        letter(p, name, u + du, v + dv)


def boom_height(p):
    """The height of pin B above pin A (boom sensor calibration)."""
    excavator_body(p)
    a, b = (0.28, 0.56), (0.78, 0.24)
    p.line(a[0], a[1], b[0], b[1], width=0.07)
    p.line(b[0], b[1], 0.86, 0.7, width=0.05)
    p.line(a[0], a[1], b[0] + 0.08, a[1], width=THIN, colour=RED)
    measure(p, (b[0], a[1]), b)
    named(p, [("A", a, (-0.04, 0.05)), ("B", b, (0.04, -0.12))])


def stick_length(p):
    """The length between pin A on the boom and pin G of the bucket (stick sensor calibration)."""
    excavator_body(p)
    a, g = (0.62, 0.16), (0.86, 0.76)
    p.path((0.28, 0.56), (0.45, 0.2), a, width=0.07)
    p.line(a[0], a[1], g[0], g[1], width=0.05)
    p.path(g, (0.95, 0.84), (0.85, 0.94), (0.74, 0.86), g, width=0.03)
    measure(p, (a[0] - 0.06, a[1] + 0.02), (g[0] - 0.06, g[1] + 0.02))
    named(p, [("A", a, (0.04, -0.08)), ("G", g, (0.05, -0.1))])


def bucket_linkage(p):
    """The length between pin C and pin E of the bucket linkage (bucket sensor calibration)."""
    c, e, g = (0.32, 0.3), (0.62, 0.45), (0.5, 0.62)
    p.line(0.2, 0.02, 0.5, 0.62, width=0.07)  # the stick
    p.path((0.5, 0.62), (0.8, 0.6), (0.9, 0.76), (0.82, 0.94), (0.6, 0.92), (0.5, 0.62), width=0.035)  # the bucket
    p.line(c[0], c[1], e[0], e[1], width=0.04)  # the bucket cylinder
    p.line(e[0], e[1], 0.66, 0.63, width=0.03)  # the link to the bucket
    p.line(e[0], e[1], 0.44, 0.5, width=0.03)  # the link to the stick
    measure(p, (c[0] + 0.02, c[1] - 0.07), (e[0] + 0.02, e[1] - 0.07))
    named(p, [("C", c, (-0.1, -0.02)), ("E", e, (0.05, -0.06)), ("G", g, (-0.1, 0.02))])


def stick_dimensions(p):
    """The stick's lengths B-G, D-G, D-F and F-H."""
    b, d, f, g, h = (0.16, 0.14), (0.42, 0.08), (0.82, 0.5), (0.62, 0.8), (0.9, 0.66)
    p.line(0.02, 0.42, b[0], b[1], width=0.06)  # the boom's end
    p.line(b[0], b[1], g[0], g[1], width=0.06)  # the stick
    p.line(0.3, 0.3, d[0], d[1], width=0.04)  # the cylinder's mount on the stick
    p.line(d[0], d[1], f[0], f[1], width=0.03)  # the bucket cylinder
    p.line(f[0], f[1], h[0], h[1], width=0.03)  # the link to the bucket
    p.line(f[0], f[1], 0.56, 0.68, width=0.03)  # the link to the stick
    p.path(g, (0.92, 0.72), (0.96, 0.9), (0.76, 0.98), (0.58, 0.9), g, width=0.03)
    measure(p, (b[0] - 0.05, b[1] + 0.07), (g[0] - 0.07, g[1] + 0.03))
    for a, z in ((d, g), (d, f), (f, h)):
        p.line(a[0], a[1], z[0], z[1], width=THIN, colour=RED)
    named(p, [("B", b, (0.03, -0.12)), ("D", d, (0.04, -0.08)), ("F", f, (0.04, -0.1)),
              ("G", g, (-0.11, 0.02)), ("H", h, (0.03, 0.03))])


def boom_dimensions(p):
    """The boom's length A-B."""
    excavator_body(p)
    a, b = (0.28, 0.56), (0.72, 0.16)
    p.path(a, (0.5, 0.2), b, width=0.07)
    p.line(b[0], b[1], 0.9, 0.72, width=0.05)
    measure(p, a, b)
    named(p, [("A", a, (-0.04, 0.05)), ("B", b, (0.05, -0.1))])


def laser_catcher(p):
    """The laser catcher on the stick: from the stick pin B to the catcher L, and its length L-M."""
    b, g = (0.3, 0.1), (0.62, 0.9)
    l, m = (0.49, 0.58), (0.72, 0.46)
    p.line(b[0], b[1], g[0], g[1], width=0.07)
    p.poly((0.5, 0.6), (0.74, 0.48), (0.72, 0.44), (0.48, 0.56), colour=YELLOW)  # the catcher
    measure(p, (b[0] - 0.06, b[1] + 0.02), (l[0] - 0.06, l[1] + 0.02))
    measure(p, (l[0], l[1] + 0.08), (m[0], m[1] + 0.08))
    named(p, [("B", b, (0.05, -0.05)), ("L", l, (-0.1, 0.02)), ("M", m, (0.03, -0.1))])


# --- the machine configuration wizard's mounting pages (100 x 120) -------------------------------

def sensor_box(p, u, v, facing):
    """A sensor box with its connector on the side it faces ("left", "right", "up", "down")."""
    p.poly((u - 0.12, v - 0.08), (u + 0.12, v - 0.08), (u + 0.12, v + 0.08), (u - 0.12, v + 0.08), colour=GREEN)
    du, dv = {"left": (-0.16, 0), "right": (0.16, 0), "up": (0, -0.11), "down": (0, 0.11)}[facing]
    p.disc(u + du, v + dv, 0.04, colour=BLACK)
    p.arrow(u + du * 1.4, v + dv * 1.4, u + du * 2.6, v + dv * 2.6, head=HEAD)


def wheels(p, vs, half=0.26):
    """Pairs of wheels beside the body from above, at the heights vs."""
    for v in vs:
        for u in (0.5 - half, 0.5 + half):
            p.poly((u - 0.05, v - 0.07), (u + 0.05, v - 0.07), (u + 0.05, v + 0.07), (u - 0.05, v + 0.07),
                   colour=BLACK)


def machine_outline(p, machine):
    """The machine from above, front up, in the kind the wizard configures: a dozer's blade in front,
    a grader's long frame with its moldboard under the middle, a compactor's drum in front, a mill's
    drum under its body, another machine on four wheels."""
    if machine == "grader":
        wheels(p, (0.1, 0.72, 0.86), half=0.2)
        p.poly((0.46, 0.04), (0.54, 0.04), (0.54, 0.66), (0.46, 0.66), colour=BODY)  # the frame
        p.poly((0.3, 0.62), (0.7, 0.62), (0.7, 0.94), (0.3, 0.94), colour=BODY)  # engine and cab
        p.line(0.16, 0.44, 0.84, 0.36, width=0.04)  # the moldboard, turned a little
    elif machine == "compactor":
        p.poly((0.18, 0.06), (0.82, 0.06), (0.82, 0.3), (0.18, 0.3), colour=DARK)  # the drum
        wheels(p, (0.76,))
        p.poly((0.32, 0.34), (0.68, 0.34), (0.68, 0.9), (0.32, 0.9), colour=BODY)
    elif machine == "miller":
        p.poly((0.24, 0.1), (0.76, 0.1), (0.76, 0.9), (0.24, 0.9), colour=BODY)
        p.poly((0.18, 0.42), (0.82, 0.42), (0.82, 0.52), (0.18, 0.52), colour=DARK)  # the milling drum
        for v in (0.16, 0.84):
            p.poly((0.14, v - 0.06), (0.24, v - 0.06), (0.24, v + 0.06), (0.14, v + 0.06), colour=BLACK)
            p.poly((0.76, v - 0.06), (0.86, v - 0.06), (0.86, v + 0.06), (0.76, v + 0.06), colour=BLACK)
    elif machine == "machine":
        wheels(p, (0.22, 0.78))
        p.poly((0.3, 0.08), (0.7, 0.08), (0.7, 0.92), (0.3, 0.92), colour=BODY)
    else:
        p.poly((0.3, 0.12), (0.7, 0.12), (0.7, 0.88), (0.3, 0.88), colour=BODY)
        p.line(0.15, 0.08, 0.85, 0.08, width=0.04)  # the blade in front


# Where the mainfall sensor sits on each kind's frame.
MAINFALL_AT = {"dozer": (0.5, 0.55), "grader": (0.5, 0.24), "compactor": (0.5, 0.62), "miller": (0.5, 0.7),
               "machine": (0.5, 0.5)}


def mainfall_mounting(side, machine="dozer"):
    def draw(p):
        # The machine from above, front up, with the mainfall sensor on its frame.
        machine_outline(p, machine)
        sensor_box(p, *MAINFALL_AT[machine], side)
    return draw


def mounting_opening(p):
    """What a mounting page shows before its choice is read: the frame of the picture alone."""
    p.poly((0.02, 0.02), (0.98, 0.02), (0.98, 0.98), (0.02, 0.98), colour=GREY)
    p.poly((0.06, 0.06), (0.94, 0.06), (0.94, 0.94), (0.06, 0.94), colour=WHITE)


def bog_mounting(p):
    # The grader's moldboard from behind with the blade-on-ground sensor on its end.
    ground(p, 0.8)
    p.poly((0.1, 0.5), (0.9, 0.5), (0.9, 0.72), (0.1, 0.72), colour=BODY)
    p.poly((0.02, 0.58), (0.1, 0.58), (0.1, 0.78), (0.02, 0.78), colour=GREEN)
    p.disc(0.06, 0.79, 0.025, colour=BLACK)


def body_sensor(facing):
    def draw(p):
        # The excavator from above, boom to the front (up), the dual-axis sensor on its body.
        p.poly((0.2, 0.3), (0.8, 0.3), (0.8, 0.85), (0.2, 0.85), colour=BODY)
        p.line(0.5, 0.3, 0.5, 0.03, width=0.09)
        sensor_box(p, 0.5, 0.6, facing)
    return draw


def catcher_orientation(up):
    def draw(p):
        p.line(0.5, 0.02, 0.5, 0.98, width=0.12)  # the stick
        p.poly((0.62, 0.25), (0.76, 0.25), (0.76, 0.75), (0.62, 0.75), colour=YELLOW)
        v = 0.2 if up else 0.8
        p.disc(0.69, v, 0.04, colour=BLACK)
        p.arrow(0.86, 0.5, 0.86, 0.1 if up else 0.9, head=HEAD)
    return draw


def rotation_mounting(p):
    # The blade's rotation joint from the side with the rotation sensor on its top.
    p.poly((0.1, 0.7), (0.9, 0.7), (0.9, 0.85), (0.1, 0.85), colour=BODY)
    p.poly((0.38, 0.45), (0.62, 0.45), (0.62, 0.7), (0.38, 0.7), colour=DARK)
    p.poly((0.4, 0.25), (0.6, 0.25), (0.6, 0.43), (0.4, 0.43), colour=GREEN)
    p.ring(0.5, 0.34, 0.3, 200, 340)
    p.arrow(0.74, 0.2, 0.79, 0.26, head=HEAD)


# --- further set-up and calibration pages (120 x 120) ---------------------------------------------

def bolt_hole(p):
    """The blade pitch: the pitch link's bolt hole in use, among the link's holes."""
    ground(p, 0.92)
    p.path((0.65, 0.1), (0.45, 0.18), (0.38, 0.4), (0.4, 0.72), (0.48, 0.9), width=0.05)  # moldboard
    p.line(0.47, 0.3, 0.95, 0.3, width=0.06)  # the pitch link
    for k, u in enumerate((0.62, 0.72, 0.82)):
        p.disc(u, 0.3, 0.03, colour=RED if k == 1 else WHITE)
        p.ring(u, 0.3, 0.03)
    p.double_arrow(0.6, 0.45, 0.84, 0.45, head=HEAD)


def blade_slope_sensor(p):
    """The blade from behind, parked as level as it goes, its slope sensor on it and a level laid
    along the blade to measure the slope that is entered."""
    ground(p, 0.92)
    p.poly((0.1, 0.6), (0.9, 0.56), (0.9, 0.8), (0.1, 0.84), colour=BODY)
    p.poly((0.42, 0.44), (0.58, 0.43), (0.58, 0.57), (0.42, 0.58), colour=GREEN)
    p.poly((0.15, 0.5), (0.38, 0.49), (0.38, 0.55), (0.15, 0.56), colour=YELLOW)
    p.disc(0.265, 0.525, 0.02, colour=GREEN)


def electric_mast(p):
    """Both electric masts on the blade, the laser plane level across their receivers."""
    ground(p, 0.92)
    p.poly((0.1, 0.72), (0.9, 0.72), (0.9, 0.88), (0.1, 0.88), colour=BODY)
    for u in (0.18, 0.82):
        p.line(u, 0.72, u, 0.3, width=0.04)
        p.poly((u - 0.05, 0.2), (u + 0.05, 0.2), (u + 0.05, 0.34), (u - 0.05, 0.34), colour=YELLOW)
        side = 0.1 if u < 0.5 else -0.1
        p.double_arrow(u + side, 0.4, u + side, 0.66, head=HEAD)
    p.line(0.02, 0.27, 0.98, 0.27, width=THIN, colour=RED)


def mast_on_machine(p):
    """The machine parked on level ground with its mast and receiver, before the mast is measured."""
    ground(p, 0.9)
    p.poly((0.25, 0.5), (0.8, 0.5), (0.8, 0.76), (0.25, 0.76), colour=BODY)
    p.poly((0.45, 0.3), (0.68, 0.3), (0.68, 0.5), (0.45, 0.5), colour=WHITE)
    p.path((0.45, 0.3), (0.68, 0.3), (0.68, 0.5))
    p.poly((0.25, 0.76), (0.82, 0.76), (0.82, 0.88), (0.25, 0.88), colour=DARK)
    p.poly((0.06, 0.55), (0.14, 0.55), (0.12, 0.88), (0.04, 0.88), colour=BLACK)  # the blade
    p.line(0.14, 0.7, 0.25, 0.65, width=0.04)
    p.line(0.1, 0.55, 0.1, 0.12, width=0.035)  # the mast on the blade
    p.disc(0.1, 0.1, 0.06, colour=YELLOW)


def design_width(p):
    """The width of the design surface across the machine's path."""
    p.line(0.05, 0.75, 0.95, 0.75, width=0.03)
    p.line(0.05, 0.75, 0.05, 0.6, width=0.02)
    p.line(0.95, 0.75, 0.95, 0.6, width=0.02)
    measure(p, (0.05, 0.55), (0.95, 0.55))
    p.poly((0.35, 0.25), (0.65, 0.25), (0.65, 0.45), (0.35, 0.45), colour=BODY)
    p.line(0.3, 0.47, 0.7, 0.47, width=0.04)


def tracers(left, right):
    """The sonic tracers on the blade: a connected one filled, a missing one in outline only."""
    def draw(p):
        p.poly((0.15, 0.6), (0.85, 0.6), (0.85, 0.8), (0.15, 0.8), colour=BODY)
        for u, there in ((0.2, left), (0.8, right)):
            p.line(u, 0.6, u, 0.36, width=0.03)
            if there:
                p.poly((u - 0.08, 0.22), (u + 0.08, 0.22), (u + 0.08, 0.36), (u - 0.08, 0.36), colour=GREEN)
                p.ring(u, 0.48, 0.08, 60, 120)
            else:
                p.path((u - 0.08, 0.22), (u + 0.08, 0.22), (u + 0.08, 0.36), (u - 0.08, 0.36), (u - 0.08, 0.22),
                       width=0.02)
    return draw


# --- the lightbar scales' rows: the LEDs lit at the row's distance (30 x 19) --------------------------

def lightbar_row(lit, cells):
    def draw(p):
        colours = [GREEN, YELLOW, YELLOW, RED, RED, RED]
        width = 1.0 / cells
        for k in range(cells):
            u0, u1 = k * width + 0.04, (k + 1) * width - 0.04
            p.poly((u0, 0.2), (u1, 0.2), (u1, 0.8), (u0, 0.8), colour=colours[k] if k < lit else GREY)
    return draw


# --- the vertical guidance methods' pictures: strip 399 (44 images of 140 x 50) and 564, 5611 ------
#
# By picture index: the sources on the blade's left and right (1 cross slope, 3 laser, 4 sonic,
# 5 a GNSS receiver on a mast), or an excavator's bucket method. The indexes that no method
# chooses show the blade alone.

GNSS = 5
EXCAVATOR = {14: "depth", 15: "profile", 16: "slope", 25: "dual slope"}
METHOD_SOURCES = {
    0: (GNSS, GNSS), 1: (GNSS, GNSS), 2: (GNSS, GNSS), 3: (GNSS, 0), 4: (0, GNSS), 5: (GNSS, 0), 6: (GNSS, 1),
    7: (1, 0), 8: (4, 1), 9: (3, 1), 10: (4, 4), 11: (3, 3), 12: (3, 0), 13: (4, 0), 17: (3, 3), 19: (0, 3),
    20: (3, 0), 21: (3, 1), 23: (1, 3), 24: (1, 3), 26: (3, 4), 27: (4, 3), 28: (4, 3), 29: (3, 4), 30: (3, 3),
    31: (3, 3), 32: (3, 3), 34: (3, 4), 35: (4, 3), 36: (3, 1), 37: (3, 1), 38: (1, 4), 39: (3, 3), 40: (3, 0),
    41: (0, 4), 42: (3, 0), 43: (0, 3), 44: (4, 3), 45: (3, 4),
}


def method_picture(index):
    def draw(p):
        if index in EXCAVATOR:
            bucket(p, 0.5, 0.5)
            if EXCAVATOR[index] != "depth":
                p.line(0.05, 0.92, 0.95, 0.92 if EXCAVATOR[index] == "profile" else 0.75, width=0.05)
            if EXCAVATOR[index] == "dual slope":
                p.line(0.05, 0.8, 0.5, 0.95, width=0.05)
            return
        left, right = METHOD_SOURCES.get(index, (0, 0))
        sensor_combo(0, 0)(p)
        for u, source in ((0.22, left), (0.78, right)):
            if source == GNSS:
                p.line(u, 0.75, u, 0.3, width=0.05)
                p.disc(u, 0.22, 0.1)
            else:
                sensor_shape(p, source, u, 0.38, 0.17)
    return draw


def method_cell(canvas, x, index):
    # The drawing takes a square in the middle of the 140 x 50 cell.
    method_picture(index)(Pen(canvas, x + 45, 2, 50, 46))


# --- the toolkit's glyphs: accuracy mode bars and forward slopes (14 x 14), list arrows --------------

def bars(count):
    def draw(p):
        for k in range(3):
            u = 0.1 + k * 0.32
            top = 0.7 - k * 0.3
            p.poly((u, top), (u + 0.22, top), (u + 0.22, 0.95), (u, 0.95), colour=BLACK if k < count else GREY)
    return draw


def forward_slope(rise):
    def draw(p):
        p.line(0.05, 0.6 + 0.3 * rise, 0.95, 0.6 - 0.3 * rise, width=0.12)
        p.arrow(0.3, 0.15, 0.85, 0.15, head=0.3)
    return draw


def list_arrows():
    """The value arrows of a list's selected item, 9 pixels wide each, on black (the mask)."""
    canvas = Canvas(18, 9, BLACK)
    canvas.polygon([(6.5, 1), (6.5, 8), (2, 4.5)], WHITE)
    canvas.polygon([(11.5, 1), (11.5, 8), (16, 4.5)], WHITE)
    return canvas


# --- the paving program's slope line strips ---------------------------------------------------------
# Three cells side by side: negative, level, positive. Pixel (0, 0) is the key colour, which the
# line drawing leaves transparent.

KEY = (255, 0, 255)


def mainfall_strip(width, height):
    canvas = Canvas(width * 3, height, KEY)
    for i, rise in enumerate((-1, 0, 1)):
        p = Pen(canvas, i * width + 1, 1, width - 2, height - 2, BLACK, width=0.14)
        p.line(0.05, 0.5 - 0.3 * rise, 0.95, 0.5 + 0.3 * rise)
        if height > 16:  # the large cells also show the direction of travel along the slope
            p.arrow(0.55, 0.92, 0.9, 0.92, head=0.3)
    return canvas


# --- the grade program's pictures: (id, size in pixels, drawing) -------------------------------------

def pictures():
    rows = [
        (228, (88, 72), valve("tilt")),
        (229, (88, 72), valve("lift")),
        (251, (88, 72), valve("right")),
        (252, (88, 72), valve("left")),
        (253, (88, 72), valve("sideshift")),
        (193, (120, 150), blade_wear("dozer")),
        (192, (120, 150), blade_wear("grader")),
        (237, (120, 150), blade_wear("scraper")),
        (4464, (120, 150), blade_wear("miller")),
        (4433, (120, 120), turn_round("dozer", 0)),
        (4432, (120, 120), turn_round("dozer", 1)),
        (4419, (120, 120), turn_round("dozer", 2)),
        (3604, (120, 120), turn_round("scraper", 0)),
        (3605, (120, 120), turn_round("scraper", 1)),
        (3608, (120, 120), turn_round("towed scraper", 0)),
        (3609, (120, 120), turn_round("towed scraper", 1)),
        (3606, (120, 120), turn_round("carry-all scraper", 0)),
        (3607, (120, 120), turn_round("carry-all scraper", 1)),
        (3610, (120, 120), turn_round("wheel loader", 0)),
        (3611, (120, 120), turn_round("wheel loader", 1)),
        (3612, (120, 120), turn_round("wheel tractor", 0)),
        (3613, (120, 120), turn_round("wheel tractor", 1)),
        (602, (120, 120), turn_round("compactor", 0)),
        (600, (120, 120), turn_round("compactor", 1)),
        (3614, (120, 120), turn_round("generic", 0)),
        (3615, (120, 120), turn_round("generic", 1)),
        (403, (120, 120), turn_round("grader", 0)),
        (404, (120, 120), turn_round("grader", 1)),
        (405, (120, 120), turn_round("grader", 2)),
        (375, (160, 140), boom_height),
        (603, (160, 140), stick_length),
        (306, (160, 140), bucket_linkage),
        (303, (150, 140), stick_dimensions),
        (305, (150, 140), boom_dimensions),
        (4122, (150, 140), laser_catcher),
        (473, (100, 120), mainfall_mounting("left")),
        (474, (100, 120), mainfall_mounting("right")),
        # The mainfall mounting as each machine kind has it (the wizard picks by the machine type).
        (4437, (100, 120), mainfall_mounting("left", "grader")),
        (4438, (100, 120), mainfall_mounting("right", "grader")),
        (4439, (100, 120), mainfall_mounting("left", "compactor")),
        (4440, (100, 120), mainfall_mounting("right", "compactor")),
        (4442, (100, 120), mainfall_mounting("left", "miller")),
        (4443, (100, 120), mainfall_mounting("right", "miller")),
        (4444, (100, 120), mainfall_mounting("left", "machine")),
        (4445, (100, 120), mainfall_mounting("right", "machine")),
        (4143, (100, 120), mounting_opening),
        (20506, (100, 120), body_sensor("up")),
        (20507, (100, 120), body_sensor("down")),
        (20508, (100, 120), body_sensor("left")),
        (20509, (100, 120), body_sensor("right")),
        (4434, (100, 120), catcher_orientation(True)),
        (4435, (100, 120), catcher_orientation(False)),
        (542, (100, 120), rotation_mounting),
        (190, (150, 140), bolt_hole),
        (571, (120, 120), electric_mast),
        (492, (120, 120), blade_slope_sensor),
        (20002, (120, 120), mast_on_machine),
        (368, (120, 90), design_width),
        (20259, (14, 14), bars(1)),
        (20261, (14, 14), bars(2)),
        (20260, (14, 14), bars(3)),
        (20496, (14, 14), forward_slope(0)),
        (20497, (14, 14), forward_slope(1)),
        (20498, (14, 14), forward_slope(-1)),
        # Six rows (external lightbar) and four (internal), for control box type 3 and the others.
        *[(pid, (30, 19), lightbar_row(k + 1, 6)) for k, pid in enumerate((5325, 5326, 5328, 5330, 5331, 5329))],
        *[(pid, (30, 19), lightbar_row(k + 1, 6)) for k, pid in enumerate((500, 499, 498, 497, 496, 495))],
        *[(pid, (30, 19), lightbar_row(k + 1, 4)) for k, pid in enumerate((20619, 20639, 20640, 20620))],
        *[(pid, (30, 19), lightbar_row(k + 1, 4)) for k, pid in enumerate((5283, 5284, 5285, 5286))],
        (477, (120, 100), tracers(True, False)),
        (478, (120, 100), tracers(False, True)),
        (479, (120, 100), tracers(False, False)),
        (480, (120, 100), tracers(True, True)),
    ]
    return rows


def main():
    folder = os.path.join(KELVOR, "pictures")
    lines = ["# The set-up and calibration dialogs' pictures, written by tools/make_screen_pictures.py."]
    for pid, (w, h), draw in pictures():
        canvas = Canvas(w, h, WHITE)
        draw(Pen(canvas, 0, 0, w, h, width=0.04))
        name = "screen-%d.png" % pid
        canvas.save(os.path.join(folder, name))
        lines.append("bitmap %d pictures/%s" % (pid, name))
    # The toolkit's grade and pitch glyphs, as the paving program has them.
    for pid, name in ((20256, "slope-grade-up-20256.png"), (20257, "slope-grade-down-20257.png"),
                      (20268, "pitch-minus-20268.png"), (20269, "pitch-plus-20269.png"),
                      (20270, "pitch-level-20270.png")):
        shutil.copyfile(os.path.join(KAVREN, "configmenu", name), os.path.join(folder, name))
        lines.append("bitmap %d pictures/%s" % (pid, name))
    list_arrows().save(os.path.join(folder, "list-arrows-20685.png"))
    lines.append("bitmap 20685 pictures/list-arrows-20685.png")
    strip = Canvas(140 * 44, 50, WHITE)
    for index in range(44):
        method_cell(strip, 140 * index, index)
    strip.save(os.path.join(folder, "methods-399.png"))
    lines.append("bitmap 399 pictures/methods-399.png")
    for pid, index in ((564, 44), (5611, 45)):
        cell = Canvas(140, 50, WHITE)
        method_cell(cell, 0, index)
        cell.save(os.path.join(folder, "method-%d.png" % pid))
        lines.append("bitmap %d pictures/method-%d.png" % (pid, pid))
    with open(os.path.join(KELVOR, "screenpictures.qrc"), "w") as f:
        f.write("\n".join(lines) + "\n")
    # The paving program's slope lines: the grade program's cross-slope strips and the mainfall
    # strips.
    paving = ["# The slope lines' strips, the status bar's icons and the lists' value arrows, written by",
              "# tools/make_screen_pictures.py."]
    for pid, w, h in ((365, 16, 14), (367, 32, 24)):
        name = "mainfall-%d.png" % pid
        mainfall_strip(w, h).save(os.path.join(KAVREN, "pictures", name))
        paving.append("bitmap %d pictures/%s" % (pid, name))
    for pid, name in ((20000, "slope_large.png"), (20001, "slope_small.png")):
        shutil.copyfile(os.path.join(KELVOR, "bitmaps", name), os.path.join(KAVREN, "pictures", name))
        paving.append("bitmap %d pictures/%s" % (pid, name))
    # The status bar's icon strip, the grade program's.
    shutil.copyfile(os.path.join(KELVOR, "pictures", "strip-394.png"), os.path.join(KAVREN, "pictures", "strip-394.png"))
    paving.append("bitmap 394 pictures/strip-394.png")
    list_arrows().save(os.path.join(KAVREN, "pictures", "list-arrows-20685.png"))
    paving.append("bitmap 20685 pictures/list-arrows-20685.png")
    # The toolkit's icon statics name these glyphs in both programs: the increments and forward
    # slopes drawn here as for the grade program, the arrow keys and slope strips as it has them.
    glyphs = {pid: (size, draw) for pid, size, draw in pictures()}
    for pid in (20259, 20260, 20261, 20496, 20497, 20498):
        (w, h), draw = glyphs[pid]
        canvas = Canvas(w, h, WHITE)
        draw(Pen(canvas, 0, 0, w, h, width=0.04))
        name = "screen-%d.png" % pid
        canvas.save(os.path.join(KAVREN, "pictures", name))
        paving.append("bitmap %d pictures/%s" % (pid, name))
    for pid, name in ((20264, "key-left-20264.png"), (20265, "key-right-20265.png"),
                      (20266, "slope-grade-20266.png"), (20267, "slope-cross-20267.png"),
                      (20617, "slope-neggrade-20617.png"), (20618, "slope-negcross-20618.png")):
        shutil.copyfile(os.path.join(KELVOR, "bitmaps", name), os.path.join(KAVREN, "pictures", name))
        paving.append("bitmap %d pictures/%s" % (pid, name))
    with open(os.path.join(KAVREN, "screenpictures.qrc"), "w") as f:
        f.write("\n".join(paving) + "\n")


if __name__ == "__main__":
    main()
