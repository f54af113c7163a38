#!/usr/bin/env python3
"""Writes python-docx-template.docx (python-docx's default template, which comes
from Word) with placeholders in the body, a split one, a header, a footer, a table
and a bookmark across two table cells. usage: make_python_docx.py OUT.docx"""
import sys

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn

document = docx.Document()
section = document.sections[0]
section.header.paragraphs[0].text = "Project {{Project Number}}"
section.footer.paragraphs[0].text = "{{Site Area}} m\u00b2"
p = document.add_paragraph("Dear ")
p.add_run("{{Client").bold = True
p.add_run(" Name}}, welcome.").italic = True
document.add_paragraph("Number {{Project Number}} and {{Missing Field}}.")
table = document.add_table(rows=1, cols=2)
table.cell(0, 0).text = "Site"
table.cell(0, 1).text = "{{Site Area}}"

# A bookmark across two table cells, as Word marks a selection of cells.
phases = document.add_table(rows=1, cols=2)
phases.cell(0, 0).text = "Phase one"
phases.cell(0, 1).text = "Phase two"
start = OxmlElement("w:bookmarkStart")
start.set(qn("w:id"), "45")
start.set(qn("w:name"), "Phase__45")
end = OxmlElement("w:bookmarkEnd")
end.set(qn("w:id"), "45")
phases.cell(0, 0).paragraphs[0]._p.insert(0, start)
phases.cell(0, 1).paragraphs[0]._p.append(end)
document.save(sys.argv[1])
