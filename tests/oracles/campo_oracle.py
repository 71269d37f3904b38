#!/usr/bin/python3
"""Real readers of the field files of sample points.

  campo_oracle.py ogr PATH  -> JSON list of [name, description, x, y] read by GDAL/OGR
                               (CSV through its E/N columns, GPX waypoints, KML placemarks)
  campo_oracle.py csv PATH  -> JSON list of rows read by python's csv module (";" separator)
"""
import csv, json, sys
from osgeo import gdal, ogr
ogr.UseExceptions()

def por_ogr(path):
    opcoes = []
    if path.lower().endswith(".csv"):
        opcoes = ["X_POSSIBLE_NAMES=E", "Y_POSSIBLE_NAMES=N", "SEPARATOR=SEMICOLON", "KEEP_GEOM_COLUMNS=NO"]
    ds = gdal.OpenEx(path, gdal.OF_VECTOR, open_options=opcoes)
    saida = []
    for i in range(ds.GetLayerCount()):
        camada = ds.GetLayer(i)
        if path.lower().endswith(".gpx") and camada.GetName() != "waypoints":
            continue
        for f in camada:
            g = f.GetGeometryRef()
            campos = {f.GetFieldDefnRef(k).GetName(): f.GetField(k) for k in range(f.GetFieldCount())}
            nome = campos.get("name", campos.get("Name", campos.get("amostra")))
            desc = campos.get("desc", campos.get("description", campos.get("Description", campos.get("talhao"))))
            saida.append([nome, desc or "", g.GetX(), g.GetY()])
    print(json.dumps(saida))

def por_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        print(json.dumps([linha for linha in csv.reader(f, delimiter=";")]))

if __name__ == "__main__":
    {"ogr": por_ogr, "csv": por_csv}[sys.argv[1]](sys.argv[2])
