#!/usr/bin/python3
"""Reads a prescription ZIP (one polygon shapefile set) with the real readers.

  prescricao_oracle.py ZIP BASE [UTM_ZIP ZONE]
    -> JSON: zip names and CRC check, ogrinfo's exit code, gdalsrsinfo's EPSG of the .prj, the layer's
       fields (name, type, width, precision), count, rows (ZONA, DOSE, AREA_HA) and rings; with UTM_ZIP
       (the same grid written in UTM coordinates of ZONE) the largest difference in degrees between
       ZIP's points and UTM_ZIP's points converted by PROJ to SIRGAS 2000.
"""
import json, subprocess, sys, zipfile

from osgeo import ogr, osr

ogr.UseExceptions()


def aneis(caminho, base):
    ds = ogr.Open("/vsizip/%s/%s.shp" % (caminho, base))
    camada = ds.GetLayer(0)
    linhas, pontos = [], []
    for f in camada:
        linhas.append([f.GetField("ZONA"), f.GetField("DOSE"), f.GetField("AREA_HA")])
        g = f.GetGeometryRef().GetGeometryRef(0)
        pontos.append([[g.GetX(i), g.GetY(i)] for i in range(g.GetPointCount())])
    defn = camada.GetLayerDefn()
    campos = []
    for i in range(defn.GetFieldCount()):
        d = defn.GetFieldDefn(i)
        campos.append([d.GetName(), d.GetTypeName(), d.GetWidth(), d.GetPrecision()])
    return camada.GetFeatureCount(), campos, linhas, pontos, ogr.GeometryTypeToName(camada.GetGeomType())


def epsg_do_prj(caminho, base):
    r = subprocess.run(["gdalsrsinfo", "-e", "-o", "epsg", "/vsizip/%s/%s.prj" % (caminho, base)],
                       capture_output=True, text=True)
    for linha in r.stdout.splitlines():
        if linha.startswith("EPSG:"):
            return int(linha[5:])
    return None


def main():
    caminho, base = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(caminho) as z:
        nomes = z.namelist()
        crc_ruim = z.testzip()
        cpg = z.read(base + ".cpg").decode("latin-1")
    ogrinfo = subprocess.run(["ogrinfo", "-ro", "-al", "-q", "/vsizip/%s/%s.shp" % (caminho, base)],
                             capture_output=True, text=True)
    n, campos, linhas, pontos, tipo = aneis(caminho, base)
    saida = {"nomes": nomes, "crcRuim": crc_ruim, "cpg": cpg, "ogrinfo": ogrinfo.returncode,
             "epsg": epsg_do_prj(caminho, base), "count": n, "campos": campos, "linhas": linhas,
             "aneis": pontos[:20], "tipo": tipo}
    if len(sys.argv) > 4:
        import pyproj
        zona = int(sys.argv[4])
        t = pyproj.Transformer.from_crs("EPSG:%d" % (31960 + zona), "EPSG:4674", always_xy=True)
        _, _, _, utm, _ = aneis(sys.argv[3], base)
        dif = 0.0
        for a, b in zip(pontos, utm):
            for (lon, lat), (x, y) in zip(a, b):
                plon, plat = t.transform(x, y)
                dif = max(dif, abs(plon - lon), abs(plat - lat))
        saida["difGraus"] = dif
    print(json.dumps(saida))


main()
