#!/usr/bin/env python3
"""Writes the workbooks of the Project Info sync tests into the folder given
(default: this script's folder, where the committed ones were made by it).

  ./make_sync_workbooks.py [FOLDER]

sync.xlsx (openpyxl): a "Project Info" sheet of three projects, two of them
under one title, with standard and custom rows, Categories, a duplicate name,
names that match only approximately, empty cells, and numbers and dates under
custom formats. formats.xlsx (xlsxwriter): one project whose custom fields hold
numbers and dates under further custom formats. clears.xlsx (openpyxl): one project with 35 custom fields to clear.

The tests read the committed workbooks; the main session syncs sync.xlsx.
"""
import datetime
import os
import sys

import openpyxl
import xlsxwriter

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

ROWS = [
    # name, custom, category, Villa, Lodge (east), Lodge (west)
    ("Project Name", "Standard", "Project Details", "Villa Nova", "Lodge East", "Lodge West"),
    ("Project Number", "Standard", "Project Details", "P-100", "P-200", "P-201"),
    ("Project Status", "Standard", "Project Details", "Design", "Tender", "Built"),
    ("Keywords", "Standard", "Project Details", None, "wood", "stone"),
    ("client name", "Standard", "Client Details", "Ms. Ortiz", "Mr. Lind", "Mr. Lind"),
    ("Building  Name", "Standard", "Building Details", "Main House", "Lodge", "Lodge"),
    ("Storeys", "Custom", "Extras", 3, 2, 1),
    ("Handover", "Custom", "Extras", datetime.datetime(2027, 3, 31), datetime.datetime(2028, 1, 5), None),
    ("Budget", "Custom", "Costs", 1234567.5, 250000, 99.999),
    ("Site Full Address", "Standard", "Site Details", "1 Main Street", "2 Lake Road", "3 Lake Road"),
    ("Fire Rating", "Custom", None, "EI 60", "EI 30", "EI 30"),
    ("Parking Spaces", None, None, "12", "4", "4"),
    ("Project Name", "Standard", "Project Details", "Duplicate", "Duplicate", "Duplicate"),
    ("Contact Name Order", "Standard", "Contact Details", "family name first", "Given Name First", "surname first"),
    ("Building Number", "Standard", "Project Details", "B-1", "B-2", "B-3"),
]
FORMATS = {"Storeys": '0 "floors"', "Handover": "dd.mm.yyyy", "Budget": "#,##0.00"}

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Project Info"
sheet.append(["Custom", "Category", "Field Name", "P-100 Villa", "Lodge", "Lodge"])
for row in ROWS:
    sheet.append([row[1], row[2], row[0]] + list(row[3:]))
    if row[0] in FORMATS:
        for column in range(4, 7):
            sheet.cell(row=sheet.max_row, column=column).number_format = FORMATS[row[0]]
book.save(os.path.join(out, "sync.xlsx"))

# Many fields to clear: the confirmation lists 30 lines, then how many more.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Project Info"
sheet.append(["Custom", "Category", "Field Name", "P-300"])
sheet.append(["Standard", "Project Details", "Project Number", "P-300"])
for i in range(1, 36):
    sheet.append(["Custom", "Notes", f"Note {i:02d}", None])
book.save(os.path.join(out, "clears.xlsx"))

book = xlsxwriter.Workbook(os.path.join(out, "formats.xlsx"))
sheet = book.add_worksheet("Project Info")
for column, text in enumerate(["Custom", "Category", "Field Name", "P-400"]):
    sheet.write_string(0, column, text)
cells = [
    ("Project Number", "P-400", None),
    ("Share", 0.125, "0.0%"),
    ("Start", datetime.datetime(2026, 12, 1), "yyyy-mm-dd"),
    ("Lot", 42, "00000"),
    ("Area", 1234567, "#,##0"),
    ("Empty Note", None, None),
]
for row, (name, value, code) in enumerate(cells, start=1):
    sheet.write_string(row, 2, name)
    sheet.write_string(row, 0, "Standard" if name == "Project Number" else "Custom")
    sheet.write_string(row, 1, "Project Details" if name == "Project Number" else "Extras")
    if isinstance(value, datetime.datetime):
        sheet.write_datetime(row, 3, value, book.add_format({"num_format": code}))
    elif isinstance(value, (int, float)):
        sheet.write_number(row, 3, value, book.add_format({"num_format": code}))
    elif value is not None:
        sheet.write_string(row, 3, value)
book.close()
