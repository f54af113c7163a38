#!/usr/bin/env python3
"""Unpacks the XML parts of Word packages into fixture folders.

usage: unpack_parts.py OUT_DIR PACKAGE...
Each package's parts go to OUT_DIR/<package stem>/<part name>. Only the parts
the tests read are kept: [Content_Types].xml, _rels/.rels, docProps/custom.xml
and the text parts of the word folder (document, headers, footers, notes)."""
import pathlib
import sys
import zipfile


def wanted(name):
    if name in ("[Content_Types].xml", "_rels/.rels", "docProps/custom.xml"):
        return True
    if not (name.startswith("word/") and name.endswith(".xml") and name.count("/") == 1):
        return False
    stem = name[5:-4]
    return stem.startswith(("document", "header", "footer")) or stem in ("footnotes", "endnotes")


def main():
    out = pathlib.Path(sys.argv[1])
    for package in sys.argv[2:]:
        path = pathlib.Path(package)
        target = out / path.stem
        try:
            with zipfile.ZipFile(path) as z:
                for name in z.namelist():
                    if wanted(name) and ".." not in name:
                        dest = target / name
                        dest.parent.mkdir(parents=True, exist_ok=True)
                        dest.write_bytes(z.read(name))
        except zipfile.BadZipFile:
            print(f"skipped {path.name}: not a zip package", file=sys.stderr)


if __name__ == "__main__":
    main()
