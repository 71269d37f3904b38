"""Reads a GeoTIFF with GDAL and prints what the machine-elevation tool tests check, as JSON:
EPSG code, no-data value, size, geotransform, data type, count of no-data cells, and min/max/mean of the
cells with data."""
import json
import sys

from osgeo import gdal, osr

gdal.UseExceptions()
ds = gdal.Open(sys.argv[1])
band = ds.GetRasterBand(1)
srs = osr.SpatialReference(wkt=ds.GetProjection())
srs.AutoIdentifyEPSG()
nodata = band.GetNoDataValue()
values = band.ReadAsArray().astype(float).ravel().tolist()
valid = [v for v in values if v != nodata]
out = {
    "epsg": int(srs.GetAuthorityCode(None) or 0),
    "projcs": srs.GetAttrValue("PROJCS"),
    "nodata": nodata,
    "width": ds.RasterXSize,
    "height": ds.RasterYSize,
    "bands": ds.RasterCount,
    "type": gdal.GetDataTypeName(band.DataType),
    "geotransform": list(ds.GetGeoTransform()),
    "semDado": len(values) - len(valid),
    "min": min(valid) if valid else None,
    "max": max(valid) if valid else None,
    "media": sum(valid) / len(valid) if valid else None,
}
print(json.dumps(out))
