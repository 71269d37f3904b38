#!/usr/bin/python3
"""GDAL/OGR as the reader of shapefile sets inside a ZIP, of XLSX and of ODS files.

  ogr_oracle.py PATH -> JSON list of layers: name, geometry type, count, extent, EPSG, fields, rows
"""
import json, sys
from osgeo import gdal, ogr, osr
ogr.UseExceptions()
# Our spreadsheets always have a header row; GDAL would guess it only when the types differ.
gdal.SetConfigOption("OGR_ODS_HEADERS", "FORCE")
gdal.SetConfigOption("OGR_XLSX_HEADERS", "FORCE")

def main(path):
    ds = ogr.Open(path)
    if ds is None:
        sys.exit(1)
    camadas = []
    for i in range(ds.GetLayerCount()):
        l = ds.GetLayer(i)
        srs = l.GetSpatialRef()
        epsg = None
        if srs is not None:
            srs = srs.Clone()
            srs.AutoIdentifyEPSG()
            epsg = srs.GetAuthorityCode(None)
            if epsg is None:
                m = srs.FindMatches()
                if m and m[0][1] >= 90:
                    epsg = m[0][0].GetAuthorityCode(None)
        linhas = []
        for f in l:
            linhas.append([f.GetField(j) for j in range(f.GetFieldCount())])
            if len(linhas) >= 50:
                break
        defn = l.GetLayerDefn()
        camadas.append({
            "name": l.GetName(),
            "geom": ogr.GeometryTypeToName(l.GetGeomType()),
            "count": l.GetFeatureCount(),
            "extent": list(l.GetExtent()) if l.GetGeomType() != ogr.wkbNone else None,
            "epsg": epsg,
            "fields": [defn.GetFieldDefn(j).GetName() for j in range(defn.GetFieldCount())],
            "rows": linhas,
        })
    print(json.dumps(camadas, ensure_ascii=False, default=str))

if __name__ == "__main__":
    main(sys.argv[1])
