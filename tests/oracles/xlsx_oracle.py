#!/usr/bin/python3
"""openpyxl as the reader of our workbooks: prints sheets, cells with value, type, format and boldness.

  xlsx_oracle.py WORKBOOK -> JSON {"sheets": [{"name", "cells": {"A1": [value, type, format, bold]}}]}
"""
import datetime, json, sys, warnings
import openpyxl

def main(path):
    warnings.simplefilter("error")
    # The style sheet has no named cell styles by design; openpyxl says so and applies its own.
    warnings.filterwarnings("ignore", message="Workbook contains no default style")
    wb = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                v = c.value
                if isinstance(v, (datetime.datetime, datetime.date)):
                    v = v.strftime("%Y-%m-%d")
                cells[c.coordinate] = [v, type(c.value).__name__, c.number_format, bool(c.font.b)]
        out["sheets"].append({"name": ws.title, "cells": cells,
                              "width_A": ws.column_dimensions["A"].width})
    print(json.dumps(out, ensure_ascii=False))

if __name__ == "__main__":
    main(sys.argv[1])
