#!/usr/bin/python3
"""PROJ (pyproj) as the reference of the UTM-south conversion on SIRGAS 2000.

  proj_oracle.py ZONE E1,N1 E2,N2 ... -> JSON list of [lon, lat]
"""
import json, sys
from pyproj import Transformer

def main(zona, pontos):
    t = Transformer.from_crs(31960 + zona, 4674, always_xy=True)
    saida = []
    for p in pontos:
        e, n = (float(v) for v in p.split(","))
        lon, lat = t.transform(e, n)
        saida.append([lon, lat])
    print(json.dumps(saida))

if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2:])
