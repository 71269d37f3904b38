#!/usr/bin/python3
"""Independent Delaunay triangulation: reads 'x y' lines, prints each triangle's sorted vertex
numbers, one triangle per line, lines sorted."""
import sys

import numpy as np
from scipy.spatial import Delaunay


def main():
    pts = np.loadtxt(sys.argv[1], ndmin=2)
    tri = Delaunay(pts)
    linhas = sorted(tuple(sorted(int(v) for v in s)) for s in tri.simplices)
    for a, b, c in linhas:
        print(a, b, c)


if __name__ == "__main__":
    main()
