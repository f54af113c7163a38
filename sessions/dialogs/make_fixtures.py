#!/usr/bin/env python3
"""Writes the fixtures of the document dialogs' session: a workbook of three
projects made by openpyxl, and two Word templates (.dotx) whose body, header
and footer hold field placeholders.

  ./make_fixtures.py [FOLDER]   writes them into FOLDER (default: this script's
                                folder, where the committed ones were made)
"""
import os
import sys
import zipfile

import openpyxl

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'


def paragraphs(texts):
    return "".join('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % t for t in texts)


def template(path, body, header, footer):
    ns = ' xmlns:w="%s" xmlns:r="%s"' % (W, R)
    main = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"
    parts = {
        "[Content_Types].xml": HEAD
        + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" ContentType="%s"/>'
        '<Override PartName="/word/header1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
        '<Override PartName="/word/footer1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/></Types>' % main,
        "_rels/.rels": HEAD
        + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/></Relationships>' % R,
        "word/_rels/document.xml.rels": HEAD
        + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/header" Target="header1.xml"/>'
        '<Relationship Id="rId2" Type="%s/footer" Target="footer1.xml"/></Relationships>' % (R, R),
        "word/document.xml": HEAD
        + "<w:document%s><w:body>%s" % (ns, paragraphs(body))
        + '<w:sectPr><w:headerReference w:type="default" r:id="rId1"/>'
        '<w:footerReference w:type="default" r:id="rId2"/></w:sectPr></w:body></w:document>',
        "word/header1.xml": HEAD + "<w:hdr%s>%s</w:hdr>" % (ns, paragraphs([header])),
        "word/footer1.xml": HEAD + "<w:ftr%s>%s</w:ftr>" % (ns, paragraphs([footer])),
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 5, 9, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(OUT, "Templates"), exist_ok=True)


def workbook(path, rows):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Project Info"
    for row in rows:
        sheet.append(row)
    book.save(path)


workbook(
    os.path.join(OUT, "Projects.xlsx"),
    [
        ["Field Name", "North Campus", "South Hall", "East Yard"],
        ["Project Number", "N-101", "S-202", "E-303"],
        ["Client", "Nord AG", "Sud GmbH", "Ost KG"],
        ["Architect", "Studio Aare", "Studio Aare", "Atelier Lac"],
    ],
)
# The same workbook after the South Hall client changed its name.
workbook(
    os.path.join(OUT, "Projects-changed.xlsx"),
    [
        ["Field Name", "North Campus", "South Hall", "East Yard"],
        ["Project Number", "N-101", "S-202", "E-303"],
        ["Client", "Nord AG", "Sud & Co", "Ost KG"],
        ["Architect", "Studio Aare", "Studio Aare", "Atelier Lac"],
    ],
)
template(
    os.path.join(OUT, "Templates/Letter.dotx"),
    ["Dear {{Client}},", "Project {{Project Number}}, {{Architect}}."],
    "Letter for {{Client}}",
    "{{Project Number}}",
)
template(
    os.path.join(OUT, "Templates/Offer.dotx"),
    ["Offer to {{Client}}", "for project {{Project Number}}."],
    "Offer",
    "{{Architect}}",
)
