#!/usr/bin/python3
"""Real readers over a written Gen4 folder: xmllint on MasterData.xml, GDAL's GeoJSON driver on every
SpatialFiles .gjson and shapely for the ring orientation.

  gen4_oracle.py FOLDER -> JSON: {"xmllint": exit code, "arquivos": [{name, features, geometry,
                              exteriores_horarios, interiores_anti_horarios, fechados}]}
"""
import glob, json, os, subprocess, sys
from osgeo import ogr
from shapely.geometry import LinearRing
ogr.UseExceptions()

def main(pasta):
    xml = subprocess.run(["xmllint", "--noout", os.path.join(pasta, "MasterData.xml")],
                         capture_output=True).returncode
    arquivos = []
    for caminho in sorted(glob.glob(os.path.join(pasta, "SpatialFiles", "*.gjson"))):
        ds = ogr.Open("GeoJSON:" + caminho)
        camada = ds.GetLayer(0)
        info = {"nome": os.path.basename(caminho), "features": camada.GetFeatureCount(), "geometria": None,
                "exteriores_horarios": True, "interiores_anti_horarios": True, "fechados": True}
        for f in camada:
            g = f.GetGeometryRef()
            info["geometria"] = g.GetGeometryName()
            if g.GetGeometryName() != "POLYGON":
                continue
            anel = g.GetGeometryRef(0)
            pts = [(anel.GetX(i), anel.GetY(i)) for i in range(anel.GetPointCount())]
            info["fechados"] = info["fechados"] and pts[0] == pts[-1]
            ccw = LinearRing(pts).is_ccw
            if f.GetField("boundarytype") == "Interior":
                info["interiores_anti_horarios"] = info["interiores_anti_horarios"] and ccw
            else:
                info["exteriores_horarios"] = info["exteriores_horarios"] and not ccw
        arquivos.append(info)
    print(json.dumps({"xmllint": xml, "arquivos": arquivos}))

if __name__ == "__main__":
    main(sys.argv[1])
