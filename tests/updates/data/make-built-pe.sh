#!/usr/bin/env bash
# Builds the small Windows add-on files of the version-reader tests with the
# mingw-w64 toolchain and windres: x86-64 and i686, with and without a version
# block. The outputs in built/ are committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
out=built
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/addon.c" <<'C'
__declspec(dllexport) int GetExportedFuncAddrs(void) { return 0; }
int __stdcall DllMainCRTStartup(void* module, unsigned long reason, void* reserved)
{
    (void)module; (void)reason; (void)reserved;
    return 1;
}
C

# version <file version commas> <string table lines...>
strings_block() {
    printf '    BLOCK "%s"\n    BEGIN\n' "$1"
    shift
    for line in "$@"; do printf '      %s\n' "$line"; done
    printf '    END\n'
}

version_rc() { # <language statement> <file version> <tables...>
    local language=$1 version=$2
    shift 2
    printf '%s\n1 VERSIONINFO\nFILEVERSION %s\nPRODUCTVERSION %s\nFILEOS 0x4\nFILETYPE 0x2\nBEGIN\n  BLOCK "StringFileInfo"\n  BEGIN\n' \
        "$language" "$version" "$version"
    printf '%s\n' "$@"
    printf '  END\n  BLOCK "VarFileInfo"\n  BEGIN\n    VALUE "Translation", 0x409, 1200\n  END\nEND\n'
}

build() { # <name> <arch: x86_64 | i686> <rc file or "">
    local name=$1 arch=$2 rc=$3 objects=() entry=DllMainCRTStartup
    [ "$arch" = i686 ] && entry=_DllMainCRTStartup@12
    if [ -n "$rc" ]; then
        "$arch-w64-mingw32-windres" -c 65001 "$rc" -O coff -o "$work/$name.res.o"
        objects+=("$work/$name.res.o")
    fi
    "$arch-w64-mingw32-gcc" -shared -nostdlib -s -O2 -Wl,--no-insert-timestamp -Wl,-e,$entry \
        -o "$out/$name" "$work/addon.c" "${objects[@]}"
}

mkdir -p "$out"

version_rc "LANGUAGE 0x09, 0x01" "1,3,0,12" "$(strings_block 040904b0 \
    'VALUE "CompanyName", "TALVERO"' 'VALUE "InternalName", "TALVERO-One"' 'VALUE "BuiltForArchicad", "30"' \
    'VALUE "FileVersion", "1.3.0.12"')" > "$work/full.rc"
build x64-full.apx x86_64 "$work/full.rc"
build x86-full.apx i686 "$work/full.rc"
build x64-none.apx x86_64 ""
build x86-none.apx i686 ""

# Strings in a second table (Romanian, UTF-16 code page) with non-ASCII text.
version_rc "LANGUAGE 0x09, 0x01" "2,0,65535,7" \
    "$(strings_block 040904b0 'VALUE "InternalName", "TALVERO-One"')" \
    "$(strings_block 041804b0 'VALUE "CompanyName", "Ștefan și fiii €"' 'VALUE "BuiltForArchicad", "29"')" \
    > "$work/tables.rc"
build x64-two-tables.apx x86_64 "$work/tables.rc"

# No "BuiltForArchicad" string.
version_rc "LANGUAGE 0x09, 0x01" "1,3,0,12" "$(strings_block 040904b0 'VALUE "InternalName", "TALVERO-One"')" \
    > "$work/nobuilt.rc"
build x64-no-builtfor.apx x86_64 "$work/nobuilt.rc"

# Two version resources of the same id under two languages: only the first
# (the lower language id, 0x409) is read.
{
    version_rc "LANGUAGE 0x18, 0x01" "3,0,0,0" "$(strings_block 041804b0 'VALUE "InternalName", "second"')"
    version_rc "LANGUAGE 0x09, 0x01" "2,0,0,0" "$(strings_block 040904b0 'VALUE "InternalName", "first"')"
} > "$work/languages.rc"
build x64-two-languages.apx x86_64 "$work/languages.rc"

ls -l "$out"
