#pragma once
// Triangulated terrain model built from surveyed points: elevation lookup, contours with labels and
// the ground profile along a segment. A model is a value: built once by gerarMdt, never edited.

#include <QPointF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Terreno {

// A surveyed point, metres.
struct Ponto3 {
    double x = 0.0;   // easting
    double y = 0.0;   // northing
    double z = 0.0;   // elevation
};

// Build options of a model.
struct OpcoesMdt {
    // A triangle stays only if no side is longer than this; 0 or less: no limit.
    double ladoMaximo = 0.0;
    // Clip outlines (even-odd); outlines with fewer than 3 points are ignored.
    std::vector<std::vector<QPointF>> recorte;
};

// Bucket grid over the triangles of a model; each cell lists the triangles whose box touches it.
struct IndiceMdt {
    double x0 = 0.0;          // south-west corner
    double y0 = 0.0;
    double celula = 1.0;      // cell side, metres
    int colunas = 0;          // west to east
    int linhas = 0;           // south to north
    std::int64_t nPontos = 0;       // point count of the model when built
    std::int64_t nTriangulos = 0;   // triangle count of the model when built
    std::vector<int> inicio;  // colunas * linhas + 1 offsets into lista; cell = row * colunas + column
    std::vector<int> lista;   // triangle numbers, cell after cell, ascending within a cell
};

struct Mdt;

// The lookup index of a model, built on first use and shared by copies: a handle like a shared
// pointer, whose first use is safe from threads that read one model at once. Once built, a lookup
// reads it with one acquire load.
class IndiceAnexado {
public:
    IndiceAnexado() = default;
    IndiceAnexado(const IndiceAnexado& outro);
    IndiceAnexado(IndiceAnexado&& outro) noexcept;
    IndiceAnexado& operator=(const IndiceAnexado& outro);
    IndiceAnexado& operator=(IndiceAnexado&& outro) noexcept;

    const IndiceMdt* get() const { return m_pronto.load(std::memory_order_acquire); }
    const IndiceMdt* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const IndiceAnexado& a, const IndiceAnexado& b) { return a.get() == b.get(); }
    friend bool operator!=(const IndiceAnexado& a, const IndiceAnexado& b) { return a.get() != b.get(); }
    // Drops the index (the next lookup builds it again).
    void reset();

private:
    friend const IndiceMdt& indiceDe(const Mdt& mdt);
    void tomar(std::shared_ptr<const IndiceMdt> indice) const;   // m_guarda held, or no other reader

    mutable std::atomic<const IndiceMdt*> m_pronto{nullptr};   // m_dono's index, published last
    mutable std::mutex m_guarda;                                // held to build, replace or copy
    mutable std::shared_ptr<const IndiceMdt> m_dono;
    // The index m_dono replaced (it no longer fitted the model): threads that read the model while it
    // was replaced may still be checking its counts. The one before it is freed, as the model was
    // changed, with no reader, between the two.
    mutable std::shared_ptr<const IndiceMdt> m_anterior;
};

// The terrain model.
struct Mdt {
    std::vector<Ponto3> pontos;     // points that survived cleaning, in input order
    std::vector<int> triangulos;    // three indices into pontos per triangle, clockwise with north up
    double cotaMin = 0.0;           // over the vertices of triangulos; 0 when there is none
    double cotaMax = 0.0;
    int duplicados = 0;             // input points dropped for an earlier point with the same mm key
    IndiceAnexado indice;           // lookup index, attached on first use; shared by copies
};

// Contour options.
struct OpcoesCurvas {
    double equidistancia = 1.0;   // interval in metres; 0 or less: only the explicit levels
    int mestraACada = 5;          // level number k is an index contour when k % mestraACada == 0
    int suavizacao = 2;           // Chaikin passes; 0 or less: none
    std::vector<double> cotas;    // explicit levels; when not empty they replace the interval
};

// One contour line.
struct Curva {
    double cota = 0.0;
    bool mestra = false;          // index contour
    bool fechada = false;         // closed ring; the last vertex repeats the first
    std::vector<QPointF> pontos;
};

// One contour label.
struct Rotulo {
    QPointF posicao;              // anchor on the contour
    double angulo = 0.0;          // degrees counter-clockwise from east, in (-90, 90]
    QString texto;
};

// One piece of a profile: where the segment enters and leaves one triangle.
struct TrechoLinha {
    double distanciaInicio = 0.0;
    double cotaInicio = 0.0;
    double distanciaFim = 0.0;
    double cotaFim = 0.0;
};

// The model of the points: cleaned (non-finite values, millimetre duplicates), Delaunay-triangulated,
// then filtered by the options. Never fails; untriangulable input gives a model without triangles.
Mdt gerarMdt(const std::vector<Ponto3>& pontos, const OpcoesMdt& opcoes);

// Elevation at p by linear interpolation in the containing triangle; false outside (cota untouched).
bool cotaEm(const Mdt& mdt, const QPointF& p, double* cota);

// Contour lines of the model at the interval or the explicit levels of the options.
std::vector<Curva> gerarCurvas(const Mdt& mdt, const OpcoesCurvas& opcoes);

// Labels along the index contours, `espacamento` metres apart, texts with `decimais` decimals.
std::vector<Rotulo> rotularCurvas(const std::vector<Curva>& curvas, double espacamento, int decimais);

// The elevation in pt-BR (decimal comma, thousands point), fixed notation.
QString formatarCota(double cota, int decimais);

// Decimals that show the index contours of an interval exactly: 0 when mestraACada times the interval
// is a whole number of metres, else 1.
int decimaisDosRotulos(double equidistancia, int mestraACada = 5);

// Pieces of the ground along the segment a-b, one per crossed triangle, sorted by distanciaInicio.
std::vector<TrechoLinha> cortarLinha(const Mdt& mdt, const QPointF& a, const QPointF& b);

// Joins sorted pieces into profile lines (x = distance, y = elevation); gaps above tolerancia split.
std::vector<std::vector<QPointF>> emendarTrechos(const std::vector<TrechoLinha>& trechos, double tolerancia);

} // namespace Terreno
