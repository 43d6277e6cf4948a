"""Reads an XLSX workbook back for the tests: every sheet's cells with their kind,
value and number format, its frozen cell and its filter range, as JSON."""
import datetime
import json
import sys

import openpyxl


def cell_json(cell):
    value = cell.value
    if value is None:
        return {"kind": "empty"}
    if isinstance(value, (datetime.datetime, datetime.date)):
        return {"kind": "date", "value": value.strftime("%Y-%m-%d"), "format": cell.number_format}
    if isinstance(value, bool):
        return {"kind": "bool", "value": value}
    if isinstance(value, (int, float)):
        return {"kind": "number", "value": value, "format": cell.number_format}
    return {"kind": "text", "value": str(value)}


def main(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        sheets.append({
            "name": sheet.title,
            "freeze": sheet.freeze_panes,
            "filter": sheet.auto_filter.ref,
            "rows": [[cell_json(c) for c in row] for row in sheet.iter_rows()],
        })
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
