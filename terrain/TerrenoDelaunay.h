#pragma once
// Delaunay triangulator of the terrain model (private to the terrain source): a sweep that inserts
// points in order of distance from a seed circumcentre along an advancing convex hull.

#include <vector>

namespace Terreno {

class Delaunator {
public:
    // Triangulates the points (x0, y0, x1, y1, ...). Leaves `triangulos` empty when all points
    // lie on one line.
    void update(const std::vector<double>& coords);

    std::vector<int> triangulos;   // three point numbers per triangle, v(p0, p1, p2) > 0
    std::vector<int> semiArestas;  // opposite half-edge of 3t + k, -1 on the hull

private:
    int legalizar(int a);
    int adicionarTriangulo(int i0, int i1, int i2, int a, int b, int c);
    void ligar(int a, int b);
    int chaveHash(double x, double y) const;

    const double* m_xy = nullptr;
    int m_nTriangulos = 0;   // entries used in triangulos
    int m_inicioCasco = 0;
    int m_tamanhoHash = 0;
    double m_cx = 0.0;
    double m_cy = 0.0;
    std::vector<int> m_prox;
    std::vector<int> m_ant;
    std::vector<int> m_trianguloCasco;
    std::vector<int> m_hash;
    std::vector<int> m_pilha;
};

} // namespace Terreno
