#!/usr/bin/env python3
r"""Writes the workbook fixtures of the Brevane tests with two other programs'
writers (xlsxwriter and openpyxl) into this script's folder. The .xlsx files
are committed, so the tests never need the writers.

  ./make_fixtures.py [NAME.xlsx...]   makes the named fixtures, or all of them

libreoffice.xlsx is LibreOffice's own: soffice --headless --convert-to xlsx
libreoffice.csv (custom codes such as yyyy\-mm\-dd and a "General" code of its
own id).

no-worksheets.xlsx holds no sheet: openpyxl and xlsxwriter refuse to write one,
so it is written part by part with zipfile, as small as a package may be (a
workbook part that lists no sheet and has no relationships part)."""
import datetime
import os
import zipfile

import openpyxl
import xlsxwriter

HERE = os.path.dirname(os.path.abspath(__file__))


def project_book(path):
    """A project database: a first sheet of another name, then " project INFO "."""
    wb = xlsxwriter.Workbook(path)
    notes = wb.add_worksheet("Notes")
    notes.write(0, 0, "Field Name")
    notes.write(0, 1, "not this sheet")
    ws = wb.add_worksheet(" project INFO ")
    rows = [
        ["FIELD NAME", "Custom", "Category", "P-100", "P-200", None, "After gap"],
        ["Project Number", "Standard", "General", "P-100", "p-200"],
        ["Project Name", "standard", " General ", "Harbour Hall", "North Wing"],
        ["Site Name", "custom", "Site", "  Pier 4  ", "Dock"],
        ["SITE NAME", "Custom", "Site", "dup", "dup"],
        ["", "Custom", "Site", "no name", "x"],
        ["Budget", "yes", "Money", 1234567.891, -42.5],
        ["Start", "", "Dates", datetime.date(2023, 3, 15), datetime.date(2024, 2, 29)],
        ["Approved", "Custom", "Flags", True, False],
    ]
    money = wb.add_format({"num_format": "#,##0.00"})
    date = wb.add_format({"num_format": 14})
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is None:
                continue
            if isinstance(value, datetime.date):
                ws.write_datetime(r, c, datetime.datetime.combine(value, datetime.time()), date)
            elif isinstance(value, float):
                ws.write_number(r, c, value, money)
            else:
                ws.write(r, c, value)
    wb.close()


def kinds_book(path, date1904=False, constant_memory=False):
    """Cells of every kind with custom codes and built-in ids."""
    wb = xlsxwriter.Workbook(path, {"date_1904": date1904, "constant_memory": constant_memory})
    ws = wb.add_worksheet("Kinds")
    ws.write_string(0, 0, "label")
    ws.write_string(0, 1, "value")
    r = 1
    customs = ["#,##0.00", "0.0%", "yyyy-mm-dd", "[$\u20ac-407] #,##0", "0.00E+00", "dddd, mmmm d, yyyy",
               "h:mm AM/PM", "[h]:mm:ss", "0;(0);\"zero\"", "#,##0,", ".00"]
    values = [1234.567, 0.125, 45000.0, 1234.0, 0.00012, 45000.0, 45000.75, 1.5, -5.0, 1234567.0, 12.5]
    for code, value in zip(customs, values):
        ws.write_string(r, 0, code)
        ws.write_number(r, 1, value, wb.add_format({"num_format": code}))
        r += 1
    for builtin in [14, 22] + list(range(37, 50)):
        ws.write_string(r, 0, "id %d" % builtin)
        ws.write_number(r, 1, 45000.5 if builtin in (14, 22, 45, 46, 47) else -1234.5,
                        wb.add_format({"num_format": builtin}))
        r += 1
    ws.write_string(r, 0, "true")
    ws.write_boolean(r, 1, True)
    r += 1
    ws.write_string(r, 0, "false")
    ws.write_boolean(r, 1, False)
    r += 1
    ws.write_string(r, 0, "error")
    ws.write_formula(r, 1, "=1/0", None, "#DIV/0!")
    r += 1
    ws.write_string(r, 0, "formula number")
    ws.write_formula(r, 1, "=2+3", None, 5)
    r += 1
    ws.write_string(r, 0, "formula string")
    ws.write_formula(r, 1, '="a"&"b"', None, "ab")
    r += 1
    ws.write_string(r, 0, "formula boolean")
    ws.write_formula(r, 1, "=1=1", None, True)
    r += 1
    ws.write_string(r, 0, "rich")
    bold = wb.add_format({"bold": True})
    ws.write_rich_string(r, 1, "plain ", bold, "bold", " tail")
    r += 1
    ws.write_string(r, 0, "control")
    ws.write_string(r, 1, "tab\there_x0041_\x01end")
    r += 1
    ws.write_string(r, 0, "astral")
    ws.write_string(r, 1, "clef \U0001D11E")
    r += 1
    ws.write_string(r, 0, "blank")
    ws.write_blank(r, 1, None, bold)
    wb.close()


def openpyxl_book(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet A"
    ws.append(["text", 1.5, True, "#N/A", None, 3])
    ws["A2"] = datetime.datetime(2023, 3, 15, 18, 0)
    ws["A2"].number_format = "yyyy-mm-dd hh:mm"
    ws["B2"] = 0.1 + 0.2
    ws["C2"] = "=SUM(B1:B2)"
    ws["D2"] = 1e300
    ws["E2"] = -0.0
    ws["F2"] = 123456789012345678
    wb.create_sheet("Empty")
    wb.save(path)


def simple_book(path, rows):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("Project Info")
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                ws.write(r, c, value)
    wb.close()


def no_worksheets_book(path):
    """A workbook without sheets: content types, the package's relationships, a
    workbook part whose sheet list is empty, and nothing else."""
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets/></workbook>',
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0)), text)


FIXTURES = {
    "project.xlsx": lambda p: project_book(p),
    "kinds.xlsx": lambda p: kinds_book(p),
    "kinds-1904.xlsx": lambda p: kinds_book(p, date1904=True),
    "kinds-inline.xlsx": lambda p: kinds_book(p, constant_memory=True),
    "openpyxl.xlsx": lambda p: openpyxl_book(p),
    "glance.xlsx": lambda p: simple_book(p, [
        ["Field Name", "A", "B", "C"],
        ["Project Number", "p-100", "Q-7", "P-100"],
        ["Project Name", "Harbour Hall", "North Wing", "harbour hall"],
        ["Site", "Pier", "", "Dock"],
        ["", "ignored", "", ""],
        ["site", "again", "", ""],
    ]),
    "no-number-row.xlsx": lambda p: simple_book(p, [
        ["Field Name", "A"],
        ["Site", "Pier"],
    ]),
    "no-columns.xlsx": lambda p: simple_book(p, [
        ["Other", "Field Name"],
        ["x", "Site"],
    ]),
    "no-worksheets.xlsx": lambda p: no_worksheets_book(p),
}

if __name__ == "__main__":
    import sys
    # Names on the command line make only those; none makes all.
    for name in sys.argv[1:] or FIXTURES:
        FIXTURES[name](os.path.join(HERE, name))
