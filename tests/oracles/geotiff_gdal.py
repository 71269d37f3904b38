"""Reads a raster with GDAL and prints, as JSON, what the GeoTIFF writer tests check: size, band count,
data type, compression, geotransform, EPSG code, no-data value and the strip layout. With a second
argument it also writes the band's values there as raw little-endian Float32, row by row from the north,
so the caller can compare them bit for bit."""
import json
import sys

from osgeo import gdal, osr

gdal.UseExceptions()
ds = gdal.Open(sys.argv[1])
band = ds.GetRasterBand(1)
srs = osr.SpatialReference(wkt=ds.GetProjection())
out = {
    "width": ds.RasterXSize,
    "height": ds.RasterYSize,
    "bands": ds.RasterCount,
    "type": gdal.GetDataTypeName(band.DataType),
    "compression": ds.GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"),
    "geotransform": list(ds.GetGeoTransform()),
    "epsg": int(srs.GetAuthorityCode(None) or 0),
    "projcs": srs.GetAttrValue("PROJCS"),
    "nodata": band.GetNoDataValue(),
    "block": list(band.GetBlockSize()),
}
if len(sys.argv) > 2:
    data = band.ReadRaster(0, 0, ds.RasterXSize, ds.RasterYSize, buf_type=gdal.GDT_Float32)
    with open(sys.argv[2], "wb") as f:
        f.write(data)
print(json.dumps(out))
