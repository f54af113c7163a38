#!/usr/bin/env python3
"""Writes the DXF surveys of the Terranel dialog's sessions and snapshots.

  ./make_dialog_surveys.py            writes dialog_site.dxf beside this script
  ./make_dialog_surveys.py big PATH   writes a survey of about 100,000 points to PATH

dialog_site.dxf is a small site in a national grid (E 585,200, N 421,300, far
from the origin): spot heights on a jittered 6 m grid over a round hill, its
contours as 3D polylines, a road edge to be used as a break line, trees as
block inserts and the lines of a roof that do not belong to the ground. The
big survey is the same kind of terrain sampled every 2 m. Plain ASCII DXF
(R12 entities with a LAYER table), written without any DXF library; the
random numbers are seeded, so the files come out the same every time.
"""
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
E0, N0 = 585200.0, 421300.0


def ground(x, y, size):
    """The terrain: a round hill in the middle of the site on a gentle slope."""
    cx, cy = size[0] / 2.0, size[1] / 2.0
    r2 = (x - cx) ** 2 + (y - cy) ** 2
    return 80.0 + 6.0 * math.exp(-r2 / (0.08 * size[0] * size[1])) + 0.02 * x


class Dxf:
    def __init__(self):
        self.lines = []

    def pair(self, code, value):
        self.lines.append("%3d" % code)
        self.lines.append(value if isinstance(value, str) else ("%.3f" % value))

    def header(self, layers):
        for code, value in ((0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, "AC1009"), (0, "ENDSEC")):
            self.pair(code, value)
        self.pair(0, "SECTION")
        self.pair(2, "TABLES")
        self.pair(0, "TABLE")
        self.pair(2, "LAYER")
        self.pair(70, str(len(layers)))
        for name, colour in layers:
            self.pair(0, "LAYER")
            self.pair(2, name)
            self.pair(70, "0")
            self.pair(62, str(colour))
            self.pair(6, "CONTINUOUS")
        self.pair(0, "ENDTAB")
        self.pair(0, "ENDSEC")
        self.pair(0, "SECTION")
        self.pair(2, "BLOCKS")
        for code, value in ((0, "BLOCK"), (8, "0"), (2, "TREE"), (70, "0"), (10, 0.0), (20, 0.0), (30, 0.0),
                            (0, "CIRCLE"), (8, "0"), (10, 0.0), (20, 0.0), (30, 0.0), (40, 1.5), (0, "ENDBLK"),
                            (8, "0")):
            self.pair(code, value)
        self.pair(0, "ENDSEC")
        self.pair(0, "SECTION")
        self.pair(2, "ENTITIES")

    def point(self, layer, x, y, z):
        self.pair(0, "POINT")
        self.pair(8, layer)
        self.pair(10, E0 + x)
        self.pair(20, N0 + y)
        self.pair(30, z)

    def insert(self, layer, x, y, z):
        self.pair(0, "INSERT")
        self.pair(8, layer)
        self.pair(2, "TREE")
        self.pair(10, E0 + x)
        self.pair(20, N0 + y)
        self.pair(30, z)

    def line(self, layer, a, b):
        self.pair(0, "LINE")
        self.pair(8, layer)
        for base, p in ((10, a), (11, b)):
            self.pair(base, E0 + p[0])
            self.pair(base + 10, N0 + p[1])
            self.pair(base + 20, p[2])

    def polyline(self, layer, points, closed=False):
        self.pair(0, "POLYLINE")
        self.pair(8, layer)
        self.pair(66, "1")
        self.pair(70, str(8 | (1 if closed else 0)))
        for x, y, z in points:
            self.pair(0, "VERTEX")
            self.pair(8, layer)
            self.pair(10, E0 + x)
            self.pair(20, N0 + y)
            self.pair(30, z)
            self.pair(70, "32")
        self.pair(0, "SEQEND")
        self.pair(8, layer)

    def save(self, path):
        self.pair(0, "ENDSEC")
        self.pair(0, "EOF")
        with open(path, "w", newline="\n") as out:
            out.write("\n".join(self.lines) + "\n")


def contours(dxf, size, levels, steps):
    """Rings of the hill at each level, found along rays from its top."""
    cx, cy = size[0] / 2.0, size[1] / 2.0
    for level in levels:
        ring = []
        for k in range(steps):
            a = 2.0 * math.pi * k / steps
            lo, hi = 0.0, max(size)
            for _ in range(40):
                mid = (lo + hi) / 2.0
                if ground(cx + mid * math.cos(a), cy + mid * math.sin(a), size) > level:
                    lo = mid
                else:
                    hi = mid
            x, y = cx + lo * math.cos(a), cy + lo * math.sin(a)
            if 0 <= x <= size[0] and 0 <= y <= size[1]:
                ring.append((round(x, 3), round(y, 3), level))
        if len(ring) == steps:
            dxf.polyline("Contours", ring, closed=True)


def site(path):
    rng = random.Random(20261216)
    size = (120.0, 90.0)
    dxf = Dxf()
    dxf.header([("Spot heights", 3), ("Contours", 8), ("Road edge", 1), ("Trees", 2), ("Roof", 5)])
    for j in range(16):
        for i in range(21):
            x = round(i * 6.0 + rng.uniform(-1.4, 1.4), 3)
            y = round(j * 6.0 + rng.uniform(-1.4, 1.4), 3)
            if 0 <= x <= size[0] and 0 <= y <= size[1]:
                dxf.point("Spot heights", x, y, round(ground(x, y, size), 3))
    contours(dxf, size, [82.0, 83.0, 84.0, 85.0], 36)
    road = [(x, 8.0 + 4.0 * math.sin(x / 25.0)) for x in range(0, 121, 8)]
    dxf.polyline("Road edge", [(x, y, round(ground(x, y, size) - 0.3, 3)) for x, y in road])
    for k in range(9):
        x, y = 15.0 + 11.0 * k, 75.0 + 5.0 * math.sin(k)
        dxf.insert("Trees", x, y, round(ground(x, y, size), 3))
    roof = [(20.0, 30.0), (38.0, 30.0), (38.0, 44.0), (20.0, 44.0)]
    for a, b in zip(roof, roof[1:] + roof[:1]):
        dxf.line("Roof", (a[0], a[1], 95.5), (b[0], b[1], 95.5))
    dxf.save(path)


def big(path):
    rng = random.Random(20261217)
    size = (640.0, 626.0)
    dxf = Dxf()
    dxf.header([("Spot heights", 3), ("Contours", 8)])
    for j in range(314):
        for i in range(321):
            x = round(i * 2.0 + rng.uniform(-0.6, 0.6), 3)
            y = round(j * 2.0 + rng.uniform(-0.6, 0.6), 3)
            if 0 <= x <= size[0] and 0 <= y <= size[1]:
                z = ground(x, y, size) + 0.8 * math.sin(x / 37.0) * math.cos(y / 41.0)
                dxf.point("Spot heights", x, y, round(z, 3))
    dxf.save(path)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "big":
        big(sys.argv[2])
    else:
        site(os.path.join(HERE, "dialog_site.dxf"))
