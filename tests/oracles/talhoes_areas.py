#!/usr/bin/python3
"""Uncovered area with shapely: for each case of a JSON file, the area of the union of the regions
less the union of the covers. Input: [{"regioes": [[[x, y], ...], ...], "coberturas": [...]}, ...].
Prints one area per line with 6 decimals."""
import json
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union


def uniao(aneis):
    poligonos = [Polygon(a).buffer(0) for a in aneis if len(a) >= 4]
    return unary_union(poligonos) if poligonos else None


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        casos = json.load(f)
    for caso in casos:
        regiao = uniao(caso["regioes"])
        if regiao is None:
            print("0.000000")
            continue
        cobertura = uniao(caso["coberturas"])
        resto = regiao if cobertura is None else regiao.difference(cobertura)
        print("%.6f" % resto.area)


if __name__ == "__main__":
    main()
