#!/usr/bin/env python3
"""Makes a release of TALVERO One for the update demo's loopback server, in
OUT_DIR: the certificates (ca.pem; server.pem and server.key for 127.0.0.1), a
P-256 release key made for the run (release-keys.txt holds the add-on's key
entry, "r1:" + Base64), and under site/ the download folder as the maker's
server lays it out:

  site/download/one/update.json     the release manifest in a signed envelope
  site/download/one/manifest.json   the same manifest, unsigned (the notice)
  site/download/one/releases/VERSION/TALVERO-One-VERSION-Windows.zip

The add-on file in the zip is the 64-bit PE file for Archicad 30 of the
build-check tests (made by the mingw toolchain, see tests/updates/data) with its
file version set to VERSION; installed/TALVERO-One.apx is the same file at the
version RUNNING, the copy an Add-Ons folder holds before the update.

Usage: make-demo-release.py OUT_DIR [VERSION [RUNNING]]   (1.3.0.0 and 1.2.0.0)"""
import hashlib
import json
import pathlib
import struct
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from loopback_tls import SigningKey, make_certificates  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
ADD_ON = ROOT / "tests" / "updates" / "data" / "built" / "x64-full.apx"
FIXED_FILE_INFO = b"\xbd\x04\xef\xfe"  # the signature that opens the version block's fixed part


def with_version(add_on: bytes, version: str) -> bytes:
    """The add-on file with the file version of its fixed version block set to `version`."""
    at = add_on.find(FIXED_FILE_INFO)
    if at < 0:
        raise ValueError("the add-on file has no version block")
    parts = [int(p) for p in version.split(".")]
    if len(parts) != 4 or any(p < 0 or p > 0xFFFF for p in parts):
        raise ValueError("a version is four numbers up to 65535: " + version)
    fixed = struct.pack("<II", (parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3])
    return add_on[:at + 8] + fixed + add_on[at + 16:]


def main():
    if len(sys.argv) not in (2, 3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    out = pathlib.Path(sys.argv[1])
    version = sys.argv[2] if len(sys.argv) >= 3 else "1.3.0.0"
    running = sys.argv[3] if len(sys.argv) == 4 else "1.2.0.0"
    out.mkdir(parents=True, exist_ok=True)
    make_certificates(out, "update demo")
    key = SigningKey(out, "r1")
    (out / "release-keys.txt").write_text(key.entry)

    (out / "installed").mkdir(exist_ok=True)
    (out / "installed" / "TALVERO-One.apx").write_bytes(with_version(ADD_ON.read_bytes(), running))
    add_on = with_version(ADD_ON.read_bytes(), version)
    folder = "TALVERO-One-" + version + "-Windows"
    build_path = folder + "/Archicad 30/TALVERO-One.apx"
    zip_path = "releases/" + version + "/" + folder + ".zip"
    site = out / "site" / "download" / "one"
    zip_file = site / zip_path
    zip_file.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(zip_file, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(build_path, add_on)
    zip_bytes = zip_file.read_bytes()

    manifest = {
        "schema": 1, "latest": version, "withdrawn": [], "sequence": 7,
        "platforms": {"Windows": {
            "zip": zip_path, "size": len(zip_bytes), "sha256": hashlib.sha256(zip_bytes).hexdigest(),
            "archicad": {"30": {"path": build_path, "binarySha256": hashlib.sha256(add_on).hexdigest(),
                                "binarySize": len(add_on)}}}},
    }
    text = json.dumps(manifest, indent=2).encode()
    (site / "manifest.json").write_bytes(text)
    (site / "update.json").write_text(key.envelope("manifest", text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
