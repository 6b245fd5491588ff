#!/usr/bin/env python3
"""Reads an .xlsx file back for the tests, with the standard library alone, and prints it as JSON:
{"sheets": [{"name": ..., "rows": [[cell, ...], ...]}]}, each cell null (none written) or
{"type": "s" | "n" | "b", "value": ..., "format": number format or ""}. Rows and cells are placed by
their references, so a gap shows as null."""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
RELS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
DOC_RELS = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
BUILTIN_FORMATS = {0: "", 14: "mm-dd-yy", 22: "m/d/yy h:mm"}


def column_index(reference):
    letters = re.match(r"[A-Z]+", reference).group(0)
    index = 0
    for letter in letters:
        index = index * 26 + ord(letter) - ord("A") + 1
    return index - 1


def text_of(element):
    """A text as a spreadsheet program reads it: Excel's escapes _xHHHH_ turned into characters."""
    raw = "".join(t.text or "" for t in element.iter(MAIN + "t"))
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), raw)


def main(path):
    book = zipfile.ZipFile(path)
    if book.testzip() is not None:
        raise SystemExit("damaged member in " + path)
    workbook = ET.fromstring(book.read("xl/workbook.xml"))
    rels = ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels.iter(RELS + "Relationship")}
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        shared = [text_of(si) for si in ET.fromstring(book.read("xl/sharedStrings.xml")).iter(MAIN + "si")]
    styles = ET.fromstring(book.read("xl/styles.xml"))
    custom = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.iter(MAIN + "numFmt")}
    xfs = styles.find(MAIN + "cellXfs")
    formats = []
    for xf in xfs.findall(MAIN + "xf"):
        number = int(xf.get("numFmtId", "0"))
        formats.append(custom.get(number, BUILTIN_FORMATS.get(number, str(number))))

    sheets = []
    for sheet in workbook.iter(MAIN + "sheet"):
        target = targets[sheet.get(DOC_RELS + "id")].lstrip("/")
        if not target.startswith("xl/"):
            target = "xl/" + target
        rows = []
        for row in ET.fromstring(book.read(target)).iter(MAIN + "row"):
            index = int(row.get("r")) - 1
            while len(rows) <= index:
                rows.append([])
            cells = rows[index]
            for c in row.findall(MAIN + "c"):
                column = column_index(c.get("r"))
                while len(cells) <= column:
                    cells.append(None)
                kind = c.get("t", "n")
                style = formats[int(c.get("s", "0"))]
                v = c.find(MAIN + "v")
                if kind == "inlineStr":
                    cells[column] = {"type": "s", "value": text_of(c.find(MAIN + "is")), "format": style}
                elif kind == "s":
                    cells[column] = {"type": "s", "value": shared[int(v.text)], "format": style}
                elif kind == "str":
                    cells[column] = {"type": "s", "value": v.text or "", "format": style}
                elif kind == "b":
                    cells[column] = {"type": "b", "value": v.text == "1", "format": style}
                else:
                    cells[column] = {"type": "n", "value": float(v.text), "format": style}
        sheets.append({"name": sheet.get("name"), "rows": rows})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
