#!/usr/bin/python3
"""gdal_info.py PATH -> JSON: size, band count, data types, no-data, EPSG, geotransform, compression,
predictor and the statistics of each band (over valid pixels), as GDAL reads the file."""
import json, sys

from osgeo import gdal, osr

gdal.UseExceptions()
ds = gdal.Open(sys.argv[1])
srs = osr.SpatialReference(wkt=ds.GetProjection())
srs.AutoIdentifyEPSG()
bandas = []
for i in range(1, ds.RasterCount + 1):
    b = ds.GetRasterBand(i)
    mn, mx, media, dp = b.ComputeStatistics(False)
    bandas.append({"tipo": gdal.GetDataTypeName(b.DataType), "nodata": b.GetNoDataValue(), "min": mn, "max": mx,
                   "media": media})
print(json.dumps({"tamanho": [ds.RasterXSize, ds.RasterYSize], "epsg": srs.GetAuthorityCode(None),
                  "gt": list(ds.GetGeoTransform()),
                  "compressao": ds.GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"),
                  "preditor": ds.GetMetadataItem("PREDICTOR", "IMAGE_STRUCTURE"), "bandas": bandas}))
