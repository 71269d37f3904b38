#!/usr/bin/python3
"""openpyxl and LibreOffice as readers of the land-use workbook.

  landuse_xlsx.py WORKBOOK [RECALCULATED] -> JSON {"sheets", "merged", "widths", "cells": {ref: [formula or
  value, cached value, number format, bold]}, "recalc": {ref: value}}
RECALCULATED is the workbook as LibreOffice saved it after recalculating (its values are its own).
"""
import json, sys, warnings
import openpyxl

def main(path, recalc):
    warnings.simplefilter("ignore")
    wb = openpyxl.load_workbook(path)
    cached = openpyxl.load_workbook(path, data_only=True)
    ws, wc = wb.worksheets[0], cached.worksheets[0]
    out = {"sheets": wb.sheetnames, "merged": sorted(str(r) for r in ws.merged_cells.ranges),
           "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}, "cells": {}}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            out["cells"][c.coordinate] = [c.value, wc[c.coordinate].value, c.number_format, bool(c.font.b)]
    if recalc:
        wr = openpyxl.load_workbook(recalc, data_only=True).worksheets[0]
        out["recalc"] = {c.coordinate: c.value for row in wr.iter_rows() for c in row if c.value is not None}
    print(json.dumps(out, ensure_ascii=False))

if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
