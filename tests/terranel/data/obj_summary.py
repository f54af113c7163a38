#!/usr/bin/env python3
"""Reads a Wavefront OBJ file of triangles and prints what the mesh tests check.

Output, one item a line:
  objects N
  triangles N
  bad N         faces that are not triangles, point past the vertices or have no area
  area A        the triangles' plan area (x, y), m2, summed
  v X Y Z       every vertex, as written
"""
import sys


def main(path):
    vertices = []
    faces = []
    objects = 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "o":
                objects += 1
            elif words[0] == "v":
                vertices.append((words[1], words[2], words[3]))
            elif words[0] == "f":
                faces.append([int(w.split("/")[0]) for w in words[1:]])
    bad = 0
    area = 0.0
    for face in faces:
        if len(face) != 3 or any(i < 1 or i > len(vertices) for i in face):
            bad += 1
            continue
        (ax, ay, _), (bx, by, _), (cx, cy, _) = [[float(c) for c in vertices[i - 1]] for i in face]
        a = ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2.0
        if a <= 0.0:
            bad += 1
        area += abs(a)
    print("objects", objects)
    print("triangles", len(faces))
    print("bad", bad)
    print("area %.6f" % area)
    for v in vertices:
        print("v", *v)


if __name__ == "__main__":
    main(sys.argv[1])
