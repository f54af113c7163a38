#!/usr/bin/env python3
"""Writes oracle.tsv: every non-empty cell of the fixture workbooks as openpyxl
reads it (cached values): file, sheet index, row, column (zero-based), kind
(n number, s string, b boolean, e error) and the value (numbers in Python's
shortest round-trip form, dates as their serial). Reads and writes this
script's folder: ./make_oracle.py after make_fixtures.py."""
import datetime
import glob
import os

import openpyxl
from openpyxl.utils.datetime import to_excel

HERE = os.path.dirname(os.path.abspath(__file__))

with open(os.path.join(HERE, "oracle.tsv"), "w", encoding="utf-8", newline="\n") as out:
    for path in sorted(glob.glob(os.path.join(HERE, "*.xlsx"))):
        wb = openpyxl.load_workbook(path, data_only=True)
        epoch = wb.epoch
        for index, ws in enumerate(wb.worksheets):
            for row in ws.iter_rows():
                for cell in row:
                    value = cell.value
                    if value is None:
                        continue
                    if cell.data_type == "e":
                        kind, text = "e", str(value)
                    elif isinstance(value, bool):
                        kind, text = "b", "1" if value else "0"
                    elif isinstance(value, datetime.timedelta):
                        kind, text = "n", repr(value.total_seconds() / 86400.0)
                    elif isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
                        kind, text = "n", repr(float(to_excel(value, epoch)))
                    elif isinstance(value, (int, float)):
                        kind, text = "n", repr(float(value))
                    else:
                        kind = "s"
                        text = str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
                    out.write("\t".join([os.path.basename(path), str(index), str(cell.row - 1),
                                         str(cell.column - 1), kind, text]) + "\n")
