#!/usr/bin/env python3
"""Writes oracle/<file>.json for every DXF file of this folder: what the Terranel
reader must read from it, worked out with ezdxf's document model.

Per file: the kept entities in order (kind 0 POINT, 1 LINE, 2 LWPOLYLINE or
POLYLINE, 3 INSERT; layer; world coordinates rounded to 1e-9), the entity layer
names in order of first use, and the LAYER table rows (name, colour). Layer names
are the file's bytes: "layer"/"name" hold them when they are UTF-8, otherwise
"layerHex"/"nameHex" hold them in hex.

Object coordinates are taken to world coordinates with ezdxf's OCS
(`ocs().to_wcs()`). Where the reader's rules differ on purpose from what ezdxf
gives, the rule is applied here and named in the file's "notes":
  closed-ring     a closed polyline of 3 or more vertices ends with a copy of its
                  first vertex unless its last one is already there in x and y
  mesh-not-closed a POLYLINE with the polygon-mesh or polyface flag is not closed
  elevation-2d    a 2D POLYLINE's vertex with z exactly 0 takes the polyline's
                  elevation
  skipped-vertex  polyface face records and spline frame points are not vertices
  vertex-layer    a VERTEX's layer group moves its polyline to that layer
  short-polyline  a polyline with fewer than 2 vertices is not kept
  table-records   the LAYER table is read from the file's own records (ezdxf adds
                  layers of its own and merges names that differ only in case)
  binary          a binary DXF gives nothing: only ASCII DXF is read
  recovered       ezdxf could read the file only in recover mode
  unreadable      ezdxf can't read the file at all: there is nothing to compare
                  (the test checks the reader's own result for such files)
Run ./make_oracle.py after make_fixtures.py; the output is committed.
"""
import glob
import io
import json
import os

import ezdxf
from ezdxf import recover
from ezdxf.lldxf.tagger import ascii_tags_loader

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "oracle")


def is_binary(path):
    with open(path, "rb") as f:
        return f.read(18) == b"AutoCAD Binary DXF"


def name_fields(key, raw):
    try:
        return {key: raw.decode("utf-8")}
    except UnicodeDecodeError:
        return {key + "Hex": raw.hex()}


class Encoder:
    def __init__(self, encoding):
        self.encoding = encoding

    def raw(self, text):
        # ezdxf decodes "\\U+XXXX" escapes; a character the code page can't
        # hold was written that way in the file.
        out = bytearray()
        for ch in text:
            try:
                out += ch.encode(self.encoding, errors="surrogateescape")
            except UnicodeEncodeError:
                out += b"\\U+%04X" % ord(ch)
        return bytes(out)


def read_layer_table(path, enc):
    """LAYER records of the TABLES section: (raw name, colour)."""
    with open(path, "rt", encoding=enc.encoding, errors="surrogateescape", newline=None) as f:
        text = f.read()
    rows, section, record, expect_section = [], None, None, False
    try:
        for tag in ascii_tags_loader(io.StringIO(text)):
            code, value = tag.code, tag.value.strip()
            if code == 0:
                if record is not None and record["name"]:
                    c = abs(record["colour"])
                    rows.append((enc.raw(record["name"]), c if 1 <= c <= 255 else 7))
                record = None
                if value in ("SECTION", "ENDSEC"):
                    section, expect_section = None, value == "SECTION"
                elif value == "LAYER" and section == "TABLES":
                    record = {"name": "", "colour": 7}
                elif value == "EOF":
                    break
            elif code == 2 and expect_section:
                section, expect_section = value, False
            elif record is not None and code == 2:
                record["name"] = value
            elif record is not None and code == 62:
                try:
                    record["colour"] = int(value)
                except ValueError:
                    record["colour"] = 0
    except ezdxf.DXFStructureError:
        pass
    return rows


def rounded(v):
    return [round(float(c), 9) + 0.0 for c in v]


def close_ring(points, notes):
    if len(points) >= 3 and (points[0][0] != points[-1][0] or points[0][1] != points[-1][1]):
        points.append(points[0])
        notes.add("closed-ring")


def entity_record(e, notes):
    """(kind, layer, [(x, y, z, vertex layer)]) or None for an entity not kept."""
    t = e.dxftype()
    layer = e.dxf.layer
    if t == "POINT":
        p = e.dxf.location
        return 0, layer, [(p.x, p.y, p.z, layer)]
    if t == "INSERT":
        p = e.ocs().to_wcs(e.dxf.insert)
        return 3, layer, [(p.x, p.y, p.z, layer)]
    if t == "LINE":
        s, n = e.dxf.start, e.dxf.end
        return 1, layer, [(s.x, s.y, s.z, layer), (n.x, n.y, n.z, layer)]
    if t == "LWPOLYLINE":
        z = e.dxf.elevation
        points = [(x, y, z) for x, y in e.get_points("xy")]
        if e.closed:
            close_ring(points, notes)
        ocs = e.ocs()
        return 2, layer, [tuple(ocs.to_wcs(p)) + (layer,) for p in points]
    if t == "POLYLINE":
        flags = e.dxf.flags
        planar = flags & 0x58 == 0
        elevation = e.dxf.elevation.z if e.dxf.hasattr("elevation") else 0.0
        points = []
        for v in e.vertices:
            if v.dxf.hasattr("layer"):
                if v.dxf.layer != layer:
                    notes.add("vertex-layer")
                layer = v.dxf.layer
            vflags = v.dxf.flags
            if (vflags & 0xC0) == 0x80 or (vflags & 0x10):
                notes.add("skipped-vertex")
                continue
            x, y, z = v.dxf.location
            if planar and z == 0.0 and elevation != 0.0:
                z = elevation
                notes.add("elevation-2d")
            points.append([x, y, z, v.dxf.layer if v.dxf.hasattr("layer") else layer])
        if flags & 1:
            if flags & 0x50:
                notes.add("mesh-not-closed")
            else:
                close_ring(points, notes)
        if planar:
            ocs = e.ocs()
            points = [tuple(ocs.to_wcs(p[:3])) + (p[3],) for p in points]
        return 2, layer, points
    return None


def entities_in_file_order(doc, path, enc):
    """ezdxf gives the model space first, then the paper space; the ENTITIES
    section may mix them. Sorted by the handles' places in the file when every
    entity has a handle that occurs there once."""
    with open(path, "rt", encoding=enc.encoding, errors="surrogateescape") as f:
        text = f.read()
    order, section, expect_section, after_record = {}, None, False, False
    try:
        for tag in ascii_tags_loader(io.StringIO(text)):
            code, value = tag.code, tag.value.strip()
            if code == 0:
                if value in ("SECTION", "ENDSEC"):
                    section, expect_section = None, value == "SECTION"
                after_record = section == "ENTITIES"
            elif code == 2 and expect_section:
                section, expect_section = value, False
            elif code == 5 and after_record:
                handle = value.upper()
                order[handle] = -1 if handle in order else len(order)  # -1: not unique
                after_record = False
    except ezdxf.DXFStructureError:
        return list(doc.entities)
    entities = list(doc.entities)
    keys = [order.get(e.dxf.handle.upper(), -1) if e.dxf.handle else -1 for e in entities]
    if -1 in keys or len(set(keys)) != len(keys):
        return entities
    return [e for _, e in sorted(zip(keys, entities), key=lambda p: p[0])]


def oracle_of(path):
    notes = set()
    result = {"file": os.path.basename(path), "entities": [], "layerNames": [], "layers": []}
    if is_binary(path):
        notes.add("binary")
        result["notes"] = sorted(notes)
        return result
    try:
        doc = ezdxf.readfile(path)
    except Exception:  # noqa: BLE001 - any refusal of the strict loader
        try:
            doc, _ = recover.readfile(path)
            notes.add("recovered")
        except Exception:  # noqa: BLE001
            notes.add("unreadable")
            result["notes"] = sorted(notes)
            return result
    enc = Encoder("utf-8" if doc.dxfversion >= "AC1021" else doc.encoding)
    names = []
    for e in entities_in_file_order(doc, path, enc):
        record = entity_record(e, notes)
        if record is None:
            continue
        kind, layer, vertices = record
        if len(vertices) == 0 or (kind == 2 and len(vertices) < 2):
            if kind == 2:
                notes.add("short-polyline")
            continue
        raw = enc.raw(layer)
        if raw not in names:
            names.append(raw)
        entry = {"kind": kind}
        entry.update(name_fields("layer", raw))
        entry["vertices"] = [rounded(v[:3]) for v in vertices]
        vertex_layers = [enc.raw(v[3]) for v in vertices]
        if any(vl != raw for vl in vertex_layers):
            entry["vertexLayers"] = [name_fields("layer", vl) for vl in vertex_layers]
        result["entities"].append(entry)
    result["layerNames"] = [name_fields("name", n) for n in names]
    table = read_layer_table(path, enc)
    if sorted(l.dxf.name for l in doc.layers) != sorted(n.decode(enc.encoding, "surrogateescape") for n, _ in table):
        notes.add("table-records")
    for raw, colour in table:
        row = name_fields("name", raw)
        row["colour"] = colour
        result["layers"].append(row)
    result["notes"] = sorted(notes)
    return result


def dumps(data):
    """The oracle as JSON with one entity, name or table row a line."""
    def one(v):
        return json.dumps(v, ensure_ascii=False, separators=(",", ":"))

    lines = ["{"]
    keys = ["file", "notes", "layerNames", "layers", "entities"]
    for i, key in enumerate(keys):
        value = data[key]
        end = "," if i + 1 < len(keys) else ""
        if isinstance(value, list) and value and key != "notes":
            lines.append(f" {one(key)}:[")
            lines += [f"  {one(v)}" + ("," if j + 1 < len(value) else "") for j, v in enumerate(value)]
            lines.append(" ]" + end)
        else:
            lines.append(f" {one(key)}:{one(value)}{end}")
    lines.append("}")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(HERE, "*.dxf")) + glob.glob(os.path.join(HERE, "*.DXF"))):
        data = oracle_of(path)
        with open(os.path.join(OUT, os.path.basename(path) + ".json"), "w", encoding="utf-8") as f:
            f.write(dumps(data))
        print(f"{data['file']}: {len(data['entities'])} entities, {len(data['layers'])} layers, notes {data['notes']}")
