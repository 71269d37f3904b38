#!/usr/bin/python3
"""Writes a multi-band GeoTIFF with GDAL, as a drone or satellite image comes.

usage: gdal_multibanda.py PATH [--tamanho W H] [--pixel P] [--oeste X] [--norte Y] [--epsg N]
                          [--bandas N] [--tipo Float32] [--co OPT,...] [--nodata V] [--buraco ROW COL]
                          [--alfa ROW COL] [--ponto] [--valor EXPR]
  The value of band b (from 1) at row r (from the north) and column c is EXPR (default 100*b + 10*r + c).
  --buraco writes the no-data value at that pixel in every band; --alfa adds an alpha band, 0 at that
  pixel; --ponto stores the georeference as PixelIsPoint (GDAL keeps the same pixel corners).
"""
import argparse, struct

from osgeo import gdal, osr

gdal.UseExceptions()

p = argparse.ArgumentParser()
p.add_argument("caminho")
p.add_argument("--tamanho", nargs=2, type=int, default=[6, 4])
p.add_argument("--pixel", type=float, default=5.0)
p.add_argument("--oeste", type=float, default=600000.0)
p.add_argument("--norte", type=float, default=7400020.0)
p.add_argument("--epsg", type=int, default=31982)
p.add_argument("--bandas", type=int, default=5)
p.add_argument("--tipo", default="Float32")
p.add_argument("--co", default="")
p.add_argument("--nodata", type=float)
p.add_argument("--buraco", nargs=2, type=int)
p.add_argument("--alfa", nargs=2, type=int)
p.add_argument("--ponto", action="store_true")
p.add_argument("--valor", default="100*b + 10*r + c")
a = p.parse_args()

w, h = a.tamanho
n = a.bandas + (1 if a.alfa else 0)
opcoes = [o for o in a.co.split(",") if o]
if a.alfa:
    opcoes.append("ALPHA=YES")
ds = gdal.GetDriverByName("GTiff").Create(a.caminho, w, h, n, gdal.GetDataTypeByName(a.tipo), opcoes)
if a.ponto:
    ds.SetMetadataItem("AREA_OR_POINT", "Point")
ds.SetGeoTransform((a.oeste, a.pixel, 0.0, a.norte, 0.0, -a.pixel))
s = osr.SpatialReference()
s.ImportFromEPSG(a.epsg)
ds.SetProjection(s.ExportToWkt())
for b in range(1, a.bandas + 1):
    banda = ds.GetRasterBand(b)
    if a.nodata is not None:
        banda.SetNoDataValue(a.nodata)
    valores = []
    for r in range(h):
        for c in range(w):
            v = float(eval(a.valor, {}, {"b": b, "r": r, "c": c}))
            if a.buraco and [r, c] == a.buraco:
                v = a.nodata
            valores.append(v)
    banda.WriteRaster(0, 0, w, h, struct.pack("<%dd" % len(valores), *valores), buf_type=gdal.GDT_Float64)
if a.alfa:
    alfa = [0 if [r, c] == a.alfa else 255 for r in range(h) for c in range(w)]
    ds.GetRasterBand(n).WriteRaster(0, 0, w, h, bytes(alfa), buf_type=gdal.GDT_Byte)
ds = None
