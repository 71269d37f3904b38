#!/usr/bin/python3
"""Splits each plot of a JSON file by its cut line with shapely and prints, per case, the areas of the
pieces, largest first, as a JSON list on its own line.
Input: [{"anel": [[x, y], ...], "linha": [[x, y], ...]}, ...]."""
import json
import sys

from shapely.geometry import LineString, Polygon
from shapely.ops import split


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        casos = json.load(f)
    for caso in casos:
        pecas = split(Polygon(caso["anel"]), LineString(caso["linha"]))
        areas = sorted((g.area for g in pecas.geoms), reverse=True)
        print(json.dumps(areas))


if __name__ == "__main__":
    main()
