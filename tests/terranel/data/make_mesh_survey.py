#!/usr/bin/env python3
"""Makes ezdxf_mesh_survey.dxf: a small site survey for the mesh tests.

Spot heights on a jittered 5 m grid (8 x 6, to the millimetre, so that no three
border points lie on one line), one of them repeated in X and Y with another
height, and a ridge polyline across the middle, one of whose vertices repeats a
spot height. Run with a Python that has ezdxf (Debian: python3-ezdxf).
"""
import math
import os
import random

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    rng = random.Random(20261215)
    doc = ezdxf.new("R12")
    doc.layers.add("Spot heights", color=3)
    doc.layers.add("Ridge", color=1)
    msp = doc.modelspace()
    spots = []
    for j in range(6):
        for i in range(8):
            x = round(1000 + 5 * i + rng.uniform(-1.2, 1.2), 3)
            y = round(2000 + 5 * j + rng.uniform(-1.2, 1.2), 3)
            z = round(50 + 0.15 * (x - 1000) - 0.1 * (y - 2000) + math.sin(x / 7.0), 3)
            spots.append((x, y, z))
    for p in spots:
        msp.add_point(p, dxfattribs={"layer": "Spot heights"})
    # The same place measured twice: the second height is dropped.
    x, y, z = spots[19]
    msp.add_point((x, y, z + 0.5), dxfattribs={"layer": "Spot heights"})
    ridge = [(1008.5, 2012.25, 52.0), spots[20], (1021.75, 2013.5, 53.25), (1027.0, 2011.0, 53.5)]
    msp.add_polyline3d(ridge, dxfattribs={"layer": "Ridge"})
    doc.saveas(os.path.join(HERE, "ezdxf_mesh_survey.dxf"))


if __name__ == "__main__":
    main()
