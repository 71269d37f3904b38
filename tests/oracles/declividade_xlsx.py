"""Opens a workbook with openpyxl and prints its sheets as JSON: for each sheet its name and its rows
(cell values, None for empty cells, trailing empty cells dropped), the header row first."""
import json
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    rows = []
    for r in ws.iter_rows(values_only=True):
        r = list(r)
        while r and r[-1] is None:
            r.pop()
        rows.append(r)
    out.append({"nome": ws.title, "linhas": rows})
print(json.dumps(out, ensure_ascii=False))
