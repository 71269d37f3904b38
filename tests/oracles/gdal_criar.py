"""Writes small GIS files with GDAL/OGR for the simulated host's readers.

usage: gdal_criar.py geotiff PATH [TYPE [OPTION,...]]
                                    2 bands, 10x8 cells of 10 m, EPSG:31982, west 600000, north 7400100;
                                    value = 1000*band + 10*row + col; nodata -9999 at band 1 row 0 col 0;
                                    TYPE a GDAL type name (Float32 by default), OPTIONs GTiff creation options.
       gdal_criar.py shp PATH       PointZ, EPSG:31982, field ALTITUDE (real): three points.
"""
import sys

from osgeo import gdal, ogr, osr

gdal.UseExceptions()


def srs():
    s = osr.SpatialReference()
    s.ImportFromEPSG(31982)
    return s


def geotiff(caminho, tipo="Float32", opcoes=""):
    ds = gdal.GetDriverByName("GTiff").Create(caminho, 10, 8, 2, gdal.GetDataTypeByName(tipo),
                                              [o for o in opcoes.split(",") if o])
    ds.SetGeoTransform((600000.0, 10.0, 0.0, 7400100.0, 0.0, -10.0))
    ds.SetProjection(srs().ExportToWkt())
    for b in (1, 2):
        banda = ds.GetRasterBand(b)
        banda.SetNoDataValue(-9999)
        linhas = []
        for r in range(8):
            linhas.append([1000.0 * b + 10 * r + c for c in range(10)])
        if b == 1:
            linhas[0][0] = -9999.0
        import struct
        dados = b"".join(struct.pack("<10f", *l) for l in linhas)
        banda.WriteRaster(0, 0, 10, 8, dados, buf_type=gdal.GDT_Float32)
    ds = None


def shp(caminho):
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(caminho)
    camada = ds.CreateLayer("pontos", srs(), ogr.wkbPoint25D)
    camada.CreateField(ogr.FieldDefn("ALTITUDE", ogr.OFTReal))
    for x, y, z, alt in [(600010.5, 7400020.25, 101.5, 201.5), (600030.0, 7400040.0, 102.25, 202.25),
                         (600050.0, 7400060.0, 99.0, 199.0)]:
        f = ogr.Feature(camada.GetLayerDefn())
        g = ogr.Geometry(ogr.wkbPoint25D)
        g.AddPoint(x, y, z)
        f.SetGeometry(g)
        f.SetField("ALTITUDE", alt)
        camada.CreateFeature(f)
    ds = None


if __name__ == "__main__":
    {"geotiff": geotiff, "shp": shp}[sys.argv[1]](*sys.argv[2:])
