"""UTM south (SIRGAS 2000) conversions by PROJ, to check the simulated host.

usage: utm_sirgas.py geo|utm ZONE X,Y [X,Y ...]
  geo: UTM easting,northing -> longitude,latitude;  utm: longitude,latitude -> easting,northing.
Prints one "a b" line per point with 12 decimals.
"""
import sys

from pyproj import Transformer


def main():
    modo, fuso = sys.argv[1], int(sys.argv[2])
    utm = "EPSG:%d" % (31960 + fuso)
    if modo == "geo":
        t = Transformer.from_crs(utm, "EPSG:4674", always_xy=True)
    else:
        t = Transformer.from_crs("EPSG:4674", utm, always_xy=True)
    for par in sys.argv[3:]:
        x, y = (float(v) for v in par.split(","))
        a, b = t.transform(x, y)
        print("%.12f %.12f" % (a, b))


if __name__ == "__main__":
    main()
