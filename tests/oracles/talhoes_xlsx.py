#!/usr/bin/python3
"""Reads a plots workbook with zipfile and openpyxl and prints it as JSON: the archive's entries, the
sheet names, the frozen cell, column widths and every cell (value, type, bold, number format)."""
import json
import sys
import zipfile

import openpyxl


def main():
    caminho = sys.argv[1]
    with zipfile.ZipFile(caminho) as z:
        ruins = z.testzip()
        entradas = [(i.filename, i.compress_type) for i in z.infolist()]
    livro = openpyxl.load_workbook(caminho)
    folha = livro.worksheets[0]
    celulas = {}
    for linha in folha.iter_rows():
        for c in linha:
            if c.value is None:
                continue
            celulas[c.coordinate] = {
                "valor": c.value,
                "tipo": c.data_type,
                "negrito": bool(c.font and c.font.b),
                "formato": c.number_format,
            }
    larguras = {k: v.width for k, v in folha.column_dimensions.items() if v.width}
    print(json.dumps({
        "ruins": ruins,
        "entradas": entradas,
        "folhas": livro.sheetnames,
        "congelada": folha.freeze_panes,
        "larguras": larguras,
        "maxLinha": folha.max_row,
        "celulas": celulas,
    }, ensure_ascii=False))


if __name__ == "__main__":
    main()
