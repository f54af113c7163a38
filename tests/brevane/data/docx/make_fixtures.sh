#!/usr/bin/env bash
# Rebuilds the XML fixtures of this folder: the parts the tests use of Word
# files from public test collections, of a python-docx document and of a
# LibreOffice Writer document converted from libreoffice-template.fodt.
#
#   ./make_fixtures.sh CORPUS_DIR
#
# CORPUS_DIR is the folder that holds the collections' files under the names
# below (poi_bookmarks.docx, ..., poi_60316_template.dotx). Needs python3 with
# python-docx (Debian: python3-docx) and LibreOffice's soffice on PATH.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 CORPUS_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in poi_bookmarks poi_FieldCodes poi_form_footnotes poi_checkboxes_formfields poi_56392_libreoffice_ddelink_bookmarks \
         poi_60329_tables poi_65099_custprop_fields poi_WordWithAttachments openxmlsdk_DocProps mammoth_text-box \
         docxtemplater_quotes-in-tag_wps pydocxtpl_header_footer_entities_tpl pydocxtpl_inline_image_tpl; do
  rm -rf "${here:?}/$f"
  python3 "$here/unpack_parts.py" "$here" "$corpus/$f.docx"
done
rm -rf "$here/poi_60316_template" && python3 "$here/unpack_parts.py" "$here" "$corpus/poi_60316_template.dotx"
python3 "$here/make_python_docx.py" "$work/python-docx-template.docx"
soffice --headless --convert-to docx --outdir "$work" "$here/libreoffice-template.fodt" >/dev/null 2>&1
rm -rf "$here/python-docx-template" "$here/libreoffice-template"
python3 "$here/unpack_parts.py" "$here" "$work/python-docx-template.docx" "$work/libreoffice-template.docx"
