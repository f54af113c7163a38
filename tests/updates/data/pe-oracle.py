#!/usr/bin/env python3
"""Writes pe-oracle.tsv: what an independent reader (pefile) finds in the
version resource of each PE file of the tests, as the reference for our reader.

Columns: file, readable (1 when the first version resource has its fixed file
info), file version, InternalName, BuiltForArchicad, 64-bit (AMD64 machine).
The first version resource is the one of the first type, name and language
entries; its string tables are read in order, a later string overwriting an
earlier one."""
import os
import sys

import pefile

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDERS = ["corpus", "built"]


def text(value):
    if isinstance(value, bytes):
        return value.decode("utf-8", "surrogatepass")
    return value


def read(path):
    row = {"readable": "0", "version": "", "InternalName": "", "BuiltForArchicad": "", "is64": "0"}
    try:
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    except Exception:
        return row
    row["is64"] = "1" if pe.FILE_HEADER.Machine == 0x8664 else "0"
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed:
        return row
    info = fixed[0]
    if info.Signature != 0xFEEF04BD:
        return row
    row["readable"] = "1"
    row["version"] = "%d.%d.%d.%d" % (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF,
                                      info.FileVersionLS >> 16, info.FileVersionLS & 0xFFFF)
    for entry in (pe.FileInfo[0] if getattr(pe, "FileInfo", None) else []):
        if text(getattr(entry, "Key", b"")) != "StringFileInfo":
            continue
        for table in entry.StringTable:
            for key, value in table.entries.items():
                key = text(key)
                if key in ("InternalName", "BuiltForArchicad"):
                    row[key] = text(value)
    return row


def main():
    lines = ["file\treadable\tversion\tInternalName\tBuiltForArchicad\tis64"]
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(HERE, folder))):
            if name.endswith(".tsv"):
                continue
            r = read(os.path.join(HERE, folder, name))
            lines.append("\t".join([folder + "/" + name, r["readable"], r["version"], r["InternalName"],
                                    r["BuiltForArchicad"], r["is64"]]))
    with open(os.path.join(HERE, "pe-oracle.tsv"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
