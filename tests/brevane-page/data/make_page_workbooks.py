#!/usr/bin/env python3
"""Writes page.xlsx, the workbook of the Brevane page tests, into the folder given
(default: this script's folder; page.xlsx beside it was made by it).

Four project columns: North (P-100), South and South B (both P-200, two
columns that each could be that project's) and East (P-300); six rows.
"""
import os
import sys

import openpyxl

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Project Info"
sheet.append(["Custom", "Category", "Field Name", "North", "South", "South B", "East"])
sheet.append(["Standard", "Project Details", "Project Name", "North Hall", "South Hall", "South Hall B", "East Hall"])
sheet.append(["Standard", "Project Details", "Project Number", "P-100", "P-200", "P-200", "P-300"])
sheet.append(["Standard", "Project Details", "Project Status", "Design", "Tender", "Tender", "Built"])
sheet.append(["Standard", "Building Details", "Building Name", "N", "S", "S2", "E"])
sheet.append(["Custom", "Extras", "Storeys", "3", "2", "2", "1"])
sheet.append(["Custom", "Extras", "Parking", "12", "4", "4", "0"])
book.save(os.path.join(out, "page.xlsx"))
