#!/usr/bin/env python3
"""Checks that every #include "folder/..." in the add-on's sources follows the
layers: a folder may include only the folders listed for it below (and
itself), and the single headers excepted for it. Usage: check-layers.py
[SOURCE_ROOT]; exits 1 and lists each edge against the layers."""
import pathlib
import re
import sys

# folder -> the folders it may include. "shell/kit" is the UI kit, a layer of
# its own below the palette (shell). "resources" holds the add-on's resources
# and the header that names their numbers (resources/ResourceIds.hpp); it
# includes nothing, and the folders that address a resource by number include
# it. The host stand-in reads the resources as files, never through the header.
BASE = {"host", "platform", "core"}
ALLOWED = {
    "host": {"host"},
    "platform": set(),
    "resources": set(),
    "core": {"host", "platform", "resources"},  # the module id (core/Worker.cpp)
    "xl": BASE,
    "shell/kit": BASE,
    "terranel": BASE | {"shell/kit", "resources"},  # its page, dialog, icons
    "overmont": BASE | {"shell/kit", "resources"},  # its icon
    "brevane": BASE | {"shell/kit", "xl", "resources"},  # its icon
    "updates": BASE | {"shell/kit"},
    "messages": BASE | {"shell/kit"},
    "shell": BASE | {"shell/kit", "resources"},  # the palette, its pages, the rail, About, the menus
    # Home and the Legacy page: the palette's window onto the update road and the legacy scan.
    "home": BASE | {"shell/kit", "shell", "updates", "resources"},
    "Src": BASE | {"shell/kit", "shell", "terranel", "overmont", "brevane", "updates", "messages", "xl",
                   "resources", "home"},  # the name and the menus
    "hostsim": {"host", "platform"},
    "tools": {"host", "platform", "core", "hostsim"},
}
# Single headers a folder may include although their folder is not among its
# layers. The OS layer and the stand-in host share the add-on's text helpers
# (core/Text.hpp, the library talvero_text, which depends on nothing) and
# nothing else of core/.
EXCEPTIONS = {
    "platform": {"core/Text.hpp"},
    "hostsim": {"core/Text.hpp"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(relative):
    parts = relative.split("/")
    if parts[0] == "shell" and len(parts) > 2 and parts[1] == "kit":
        return "shell/kit"
    return parts[0]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".cpp", ".hpp", ".h", ".c"} or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        source = layer_of(relative)
        if source not in ALLOWED:
            continue  # tests, benchmarks, fuzz targets and build folders may include anything
        for included in INCLUDE.findall(path.read_text(errors="replace")):
            if "/" not in included:
                continue
            if included in EXCEPTIONS.get(source, ()):
                continue
            target = layer_of(included)
            if target != source and target in ALLOWED and target not in ALLOWED[source]:
                faults.append(f"{relative}: {source} includes {included} ({target})")
    for fault in faults:
        print(fault)
    print(f"layers: {len(faults)} include(s) against the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
