#!/usr/bin/python3
"""openpyxl and LibreOffice as readers of the land-use workbook.

  landuse_xlsx.py WORKBOOK [--recalc] -> JSON {"sheets", "merged", "widths", "cells": {ref: [formula or value,
  cached value, number format, bold]}, "recalc": {ref: value} (LibreOffice's own results, with --recalc)}
"""
import json, os, shutil, subprocess, sys, tempfile, warnings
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
        out["recalc"] = libreoffice(path)
    print(json.dumps(out, ensure_ascii=False))

def libreoffice(path):
    # Round trip through LibreOffice with formulas recalculated on load; its saved values are its own.
    tmp = tempfile.mkdtemp()
    try:
        profile = "file://" + os.path.join(tmp, "perfil")
        src = os.path.join(tmp, "entrada.xlsx")
        shutil.copy(path, src)
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore",
                        "--convert-to", "ods", "--outdir", os.path.join(tmp, "ods"), src],
                       check=True, capture_output=True, timeout=120)
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore",
                        "--convert-to", "xlsx", "--outdir", os.path.join(tmp, "xlsx"),
                        os.path.join(tmp, "ods", "entrada.ods")],
                       check=True, capture_output=True, timeout=120)
        wr = openpyxl.load_workbook(os.path.join(tmp, "xlsx", "entrada.xlsx"), data_only=True).worksheets[0]
        return {c.coordinate: c.value for row in wr.iter_rows() for c in row if c.value is not None}
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

if __name__ == "__main__":
    main(sys.argv[1], "--recalc" in sys.argv[2:])
