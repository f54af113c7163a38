#!/usr/bin/env python3
"""Writes the DXF fixtures of the Terranel reader tests with ezdxf.

Run from anywhere: ./make_fixtures.py. The files are committed; the tests do not
need ezdxf. Each fixture covers one group of cases (DXF version, object
coordinate systems, entity kinds, layer table); make_oracle.py then writes what
ezdxf itself reads from them.
"""
import os

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def layers(doc, table):
    # Colours are written as given (a negative one marks a layer that is off;
    # 256 is out of range): the reader keeps |c| for 1..255 and 7 otherwise.
    for name, colour in table:
        doc.layers.new(name, dxfattribs={"color": colour})


def survey_block(doc):
    # A block whose content the reader must not take: only the insertion point
    # of each INSERT counts.
    block = doc.blocks.new(name="TREE")
    block.add_circle((0, 0), 0.5)
    block.add_point((0.25, 0.25, 9))
    block.add_line((0, 0, 0), (1, 1, 1))
    return block


def r12_survey():
    doc = ezdxf.new("R12")
    layers(doc, [("POINTS", 1), ("BREAKLINES", -3), ("CONTOURS", 5), ("SYMBOLS", 256)])
    survey_block(doc)
    msp = doc.modelspace()
    msp.add_point((100.0, 200.0, 12.345), dxfattribs={"layer": "POINTS"})
    msp.add_point((101.5, 201.25, 0.0), dxfattribs={"layer": "POINTS"})
    msp.add_point((-5.125, 7.75, -3.5))  # layer "0"
    msp.add_text("spot height", dxfattribs={"layer": "POINTS", "insert": (100, 200)})
    msp.add_line((0, 0, 1), (10, 0, 2), dxfattribs={"layer": "BREAKLINES"})
    # 2D polylines: the elevation fills vertices whose z is 0.
    msp.add_polyline2d([(0, 0), (5, 0), (5, 5)], dxfattribs={"layer": "CONTOURS", "elevation": (0, 0, 12.5)})
    msp.add_polyline2d([(20, 20), (30, 20), (30, 30)], close=True, dxfattribs={"layer": "CONTOURS"})
    msp.add_polyline3d([(0, 10, 1.5), (5, 10, 0.0), (10, 12, 2.25)], dxfattribs={"layer": "BREAKLINES"})
    msp.add_polyline3d([(40, 40, 1), (50, 40, 2), (50, 50, 3)], close=True, dxfattribs={"layer": "BREAKLINES"})
    msp.add_blockref("TREE", (55.5, 66.5, 3.25), dxfattribs={"layer": "SYMBOLS"})
    msp.add_circle((0, 0), 3, dxfattribs={"layer": "CONTOURS"})
    doc.saveas(os.path.join(HERE, "ezdxf_r12_survey.dxf"))


def r2000_survey():
    doc = ezdxf.new("R2000")
    layers(doc, [("Spot heights", 3), ("Ridge", 1), ("Edges", 140), ("Trees", 82)])
    survey_block(doc)
    msp = doc.modelspace()
    for i, (x, y, z) in enumerate([(1000.25, 2000.5, 45.125), (1010.0, 2003.0, 46.0), (1004.75, 2012.25, 44.5)]):
        msp.add_point((x, y, z), dxfattribs={"layer": "Spot heights"})
    msp.add_line((1000, 2000, 45), (1010, 2010, 46), dxfattribs={"layer": "Ridge"})
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], format="xy", dxfattribs={"layer": "Edges", "elevation": 7.5})
    msp.add_lwpolyline([(0, 0), (4, 0), (4, 3), (0, 3)], format="xy", close=True,
                       dxfattribs={"layer": "Edges", "elevation": 2.0})
    # Closed, with the last vertex already on the first: no vertex is added.
    msp.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 0)], format="xy", close=True, dxfattribs={"layer": "Edges"})
    msp.add_polyline2d([(3, 3), (6, 3), (6, 6)], dxfattribs={"layer": "Ridge", "elevation": (0, 0, 4.0)})
    msp.add_polyline3d([(7, 7, 1), (8, 7, 2), (8, 8, 0)], dxfattribs={"layer": "Ridge"})
    face = msp.add_polyface(dxfattribs={"layer": "Edges"})
    face.append_face([(0, 0, 1), (1, 0, 1), (1, 1, 2)])
    mesh = msp.add_polymesh((2, 2), dxfattribs={"layer": "Edges"})
    for m in range(2):
        for n in range(2):
            mesh.set_mesh_vertex((m, n), (20 + m, 30 + n, m + n))
    msp.add_blockref("TREE", (1002.0, 2004.0, 45.5), dxfattribs={"layer": "Trees"})
    msp.add_mtext("note", dxfattribs={"layer": "Edges"})
    msp.add_arc((0, 0), 2, 0, 90, dxfattribs={"layer": "Edges"})
    doc.saveas(os.path.join(HERE, "ezdxf_r2000_survey.dxf"))


def r2018_utf8_layers():
    doc = ezdxf.new("R2018")
    layers(doc, [("Höhenpunkte", 2), ("Böschungskante", 6), ("測点", 4), ("Ünused", 9)])
    msp = doc.modelspace()
    msp.add_point((3.5, 4.5, 5.5), dxfattribs={"layer": "Höhenpunkte"})
    msp.add_line((0, 0, 0), (1, 2, 3), dxfattribs={"layer": "Böschungskante"})
    msp.add_lwpolyline([(0, 0, 0, 0, 0), (2, 0, 0, 0, 0), (2, 2, 0, 0, 0)], dxfattribs={"layer": "測点"})
    msp.add_point((6.0, 7.0, 8.0), dxfattribs={"layer": "Höhenpunkte"})
    doc.saveas(os.path.join(HERE, "ezdxf_r2018_utf8_layers.dxf"))


TILTED = (0.6, 0.0, 0.8)      # a plane turned about the world Y axis
SKEW = (1.0, 2.0, 2.0)         # not normalised: the reader normalises it
NEAR_Z = (0.01, -0.005, 1.0)   # close to world Z: the other branch of the axis rule


def ocs_cases(version, name):
    doc = ezdxf.new(version)
    layers(doc, [("MIRRORED", 1), ("TILTED", 2), ("WORLD", 3)])
    doc.blocks.new(name="MARK").add_point((0, 0, 0))
    msp = doc.modelspace()
    for layer, extrusion in (("MIRRORED", (0, 0, -1)), ("TILTED", TILTED), ("TILTED", SKEW), ("TILTED", NEAR_Z)):
        attribs = {"layer": layer, "extrusion": extrusion}
        if version != "R12":
            msp.add_lwpolyline([(1, 2), (4, 2), (4, 6)], format="xy", dxfattribs=dict(attribs, elevation=3.0))
            msp.add_lwpolyline([(0, 0), (2, 0), (2, 1)], format="xy", close=True, dxfattribs=attribs)
        msp.add_polyline2d([(1, 1), (3, 1), (3, 4)], dxfattribs=dict(attribs, elevation=(0, 0, 2.5)))
        msp.add_polyline2d([(-1, -1), (-3, -1), (-3, -4)], close=True, dxfattribs=attribs)
        msp.add_blockref("MARK", (10, 20, 30), dxfattribs=attribs)
    # Entities whose coordinates are world coordinates whatever their extrusion.
    msp.add_point((5, 6, 7), dxfattribs={"layer": "WORLD", "extrusion": (0, 0, -1)})
    msp.add_line((1, 1, 1), (2, 3, 4), dxfattribs={"layer": "WORLD", "extrusion": TILTED})
    msp.add_polyline3d([(1, 0, 5), (2, 0, 6), (3, 1, 7)], dxfattribs={"layer": "WORLD", "extrusion": (0, 0, -1)})
    doc.saveas(os.path.join(HERE, name))


if __name__ == "__main__":
    r12_survey()
    r2000_survey()
    r2018_utf8_layers()
    ocs_cases("R2000", "ezdxf_ocs_r2000.dxf")
    ocs_cases("R12", "ezdxf_ocs_r12.dxf")
