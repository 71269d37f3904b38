/*
 * Cleans rings and lines given in UTM metres and encodes them as the four files of a shapefile
 * set, ready for the ZIP writer. Rings pass through collect, which drops or closes them, then
 * avisos, which looks for crossings and overlaps, then the optional conversion to degrees, the
 * orientation and writeShapes. Lines take a shorter path, from linhasLimpas to the conversion and
 * writeShapes. The order matters: the tolerances are distances in metres, so cleaning has to run
 * before the coordinates turn into degrees.
 */
#include "formats/ShpExport.h"

#include "formats/Bytes.h"
#include "formats/Numeros.h"
#include "spatial/Espacial.h"

#include <QDate>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ShpExport {

namespace {

constexpr double kPi = 3.141592653589793;
// kA and kE2 fix the ellipsoid, and the figures after them are worked out from these two: kEl2 is
// kE2 / (1 - kE2) and kAUmMenosE2 is kA * (1 - kE2). The rectifying divisor and kSerie depend on
// them as well, so changing one value alone breaks the conversion.
constexpr double kA = 6378137.0;
constexpr double kE2 = 0.006694380022900787;
constexpr double kEl2 = 0.006739496775478957;
constexpr double kK0 = 0.9996;
constexpr double kFalsoLeste = 500000.0;
constexpr double kFalsoNorte = 10000000.0;
constexpr double kDivisorRetificante = 6367449.145908449;
constexpr double kAUmMenosE2 = 6335439.327083875;
constexpr double kSerie[4] = {0.0025188265967581876, 3.700949071964013e-6, 7.447813877211132e-9,
                              1.7035993573185927e-11};

// Both tolerances are in the units of the input points, metres.
constexpr double kPontoRepetido = 1e-6;
constexpr double kFechamento = 0.01;
constexpr int kPoligono = 5;
constexpr int kLinha = 3;
// Widest numeric field most dBASE readers take.
constexpr int kLarguraMaximaDbf = 19;

// prjText also embeds this text as the base of the projected system, so one edit changes both
// kinds of .prj.
const char kGeografico[] = "GEOGCS[\"GCS_SIRGAS_2000\",DATUM[\"D_SIRGAS_2000\",SPHEROID[\"GRS_1980\",6378137.0,"
                           "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

using Anel = std::vector<QPointF>;

double distancia(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Compares each point with the last one kept, not with its neighbour in the input, so tiny steps
// add up instead of vanishing: x = 0, 0.0000006, 0.0000012 keeps the first and the third. Equal
// points that are not consecutive stay.
Anel semRepetidos(const Anel& pontos)
{
    Anel r;
    r.reserve(pontos.size());
    for (const QPointF& p : pontos)
        if (r.empty() || distancia(p, r.back()) > kPontoRepetido)
            r.push_back(p);
    return r;
}

// Each ring ends either in the returned list or in exactly one of the two counters. A kept ring
// has at least four points and its last equals its first, which the edge loops, dentro and
// areaComSinal rely on.
std::vector<Anel> collect(const std::vector<Anel>& rings, Result* result)
{
    std::vector<Anel> kept;
    for (const Anel& ring : rings) {
        if (ring.empty()) {
            ++result->discarded;
            continue;
        }
        Anel r = semRepetidos(ring);
        // Tested before the closing distance, so a ring reduced to one or two points counts as
        // discarded and not as open.
        if (r.size() < 3) {
            ++result->discarded;
            continue;
        }
        if (distancia(r.front(), r.back()) > kFechamento) {
            ++result->openRings;
            continue;
        }
        // The ends may still differ by up to the tolerance; copying the first point over the last
        // closes the ring exactly.
        r.back() = r.front();
        // The smallest ring is a triangle with its closing point, A B C A. A path that goes out
        // and back, A B A, has three points and is dropped here.
        if (r.size() < 4) {
            ++result->discarded;
            continue;
        }
        kept.push_back(std::move(r));
    }
    return kept;
}

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the direction
// o to a, zero when the three are in line.
double cruz(const QPointF& o, const QPointF& a, const QPointF& b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Each segment's ends lie strictly on opposite sides of the other's line.
bool cruzam(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    // For (0,0)-(2,2) against (0,2)-(2,0) the four values are 4, -4, -4 and 4, a crossing. A
    // shared corner or a stretch of common border gives a zero, which fails the strict
    // comparisons, so plots that merely touch are not reported by this test.
    const double d1 = cruz(a, b, c), d2 = cruz(a, b, d);
    const double d3 = cruz(c, d, a), d4 = cruz(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Even-odd rule over the ring's distinct corners.
bool dentro(const QPointF& p, const Anel& r)
{
    bool in = false;
    // Leaves out the closing point; j starts at the last distinct corner, so the first turn
    // handles the edge that closes the ring.
    const size_t n = r.size() - 1;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& a = r[i];
        const QPointF& b = r[j];
        // True when exactly one end is strictly above p. A corner at p's own height is thereby
        // counted consistently for both its edges, and horizontal edges are skipped, which keeps
        // the division below away from zero.
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            const double x = a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            // Counts the edges met by a ray going right from p; an odd number means p is inside.
            if (x > p.x())
                in = !in;
        }
    }
    return in;
}

// Needs at least one point, since the first one seeds both corners.
QRectF caixa(const Anel& r)
{
    double x0 = r[0].x(), x1 = x0, y0 = r[0].y(), y1 = y0;
    for (const QPointF& p : r) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

Espacial::Caixa caixaDaAresta(const QPointF& p, const QPointF& q)
{
    Espacial::Caixa c;
    c.incluir(p);
    c.incluir(q);
    return c;
}

// Whether an edge of a crosses an edge of b: b's edges within the rings' common box are filed in a grid,
// and each edge of a meets only those in its cells (neighbouring plots share long borders).
bool arestasSeCruzam(const Anel& a, const Anel& b)
{
    // The common box runs from the greater of the minimums to the lesser of the maximums: x ranges
    // 0 to 10 and 6 to 15 share 6 to 10. Two edges can meet only inside it, so edges outside are
    // left out on both sides.
    const Espacial::Caixa ca = Espacial::caixaDe(a), cb = Espacial::caixaDe(b);
    Espacial::Caixa comum;
    comum.incluir(std::max(ca.minX, cb.minX), std::max(ca.minY, cb.minY));
    comum.incluir(std::min(ca.maxX, cb.maxX), std::min(ca.maxY, cb.maxY));
    if (!ca.cruza(cb) || !comum.finita())
        return false;
    std::vector<int> perto;
    for (size_t k = 0; k + 1 < b.size(); ++k)
        if (caixaDaAresta(b[k], b[k + 1]).cruza(comum))
            perto.push_back(static_cast<int>(k));
    // The added 1 keeps the count positive when no edge of b reaches the common box.
    Espacial::GradeBaldes grade(comum, static_cast<long long>(perto.size()) + 1);
    for (int k : perto)
        grade.adicionar(k, caixaDaAresta(b[size_t(k)], b[size_t(k) + 1]));
    std::vector<size_t> visto(b.size(), SIZE_MAX); // the edge of a that last met each edge of b
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        const Espacial::Caixa ci = caixaDaAresta(a[i], a[i + 1]);
        if (!ci.cruza(comum))
            continue;
        bool cruza = false;
        // An edge of b can be filed in several cells, so visto skips it when the same edge of a
        // meets it again. The callback returns nothing to the walk; after a hit the flag makes the
        // remaining calls return at once.
        grade.paraCada(ci, [&](int k) {
            if (cruza || visto[size_t(k)] == i)
                return;
            visto[size_t(k)] = i;
            cruza = cruzam(a[i], a[i + 1], b[size_t(k)], b[size_t(k) + 1]);
        });
        if (cruza)
            return true;
    }
    return false;
}

bool sobrepoem(const Anel& a, const Anel& b)
{
    if (arestasSeCruzam(a, b))
        return true;
    // With no crossing edges, the rings are either apart or one lies within the other, so one test
    // point per ring settles it. Both directions are tried because either ring may be the inner
    // one.
    const QPointF ma = (a[0] + a[1]) / 2.0;
    const QPointF mb = (b[0] + b[1]) / 2.0;
    return dentro(ma, b) || dentro(mb, a);
}

// The numbers in the messages count the kept rings from 1, the same as the ID field writeShapes
// gives them, not the input positions: if the second of three rings was dropped, the third is
// polygon 2.
void avisos(const std::vector<Anel>& kept, Result* result)
{
    for (size_t i = 0; i < kept.size(); ++i)
        if (Espacial::anelSeCruza(kept[i]))
            result->warnings << QStringLiteral("o polígono %1 se cruza (laço) — o CAR pode recusar").arg(i + 1);
    std::vector<QRectF> caixas;
    for (const Anel& r : kept)
        caixas.push_back(caixa(r));
    // Visits each pair once, and the cheap box test spares distant pairs the edge search.
    for (size_t a = 0; a < kept.size(); ++a)
        for (size_t b = a + 1; b < kept.size(); ++b)
            if (caixas[a].intersects(caixas[b]) && sobrepoem(kept[a], kept[b]))
                result->warnings << QStringLiteral("os polígonos %1 e %2 se sobrepõem").arg(a + 1).arg(b + 1);
}

// Shoelace sum over a closed ring, positive when it runs counterclockwise. The unit square (0,0)
// (1,0) (1,1) (0,1) (0,0) sums to 2 and gives an area of 1.
double areaComSinal(const Anel& r)
{
    double s = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        s += r[i].x() * r[i + 1].y() - r[i + 1].x() * r[i].y();
    return s / 2.0;
}

// The shapefile format mixes byte orders: record numbers, lengths and offsets are big-endian,
// while shape types, counts and coordinates are little-endian. Swapping the two helpers makes the
// file unreadable.
void poeBe32(QByteArray& b, qint32 v)
{
    Bytes::poeBe32(b, quint32(v));
}

void poeLe32(QByteArray& b, qint32 v)
{
    Bytes::poeLe32(b, quint32(v));
}

using Bytes::poeLe16;

void poeDouble(QByteArray& b, double v)
{
    Bytes::poeLeDouble(b, v);
}

// The flag lets the first point set both corners; starting from the zeros would stretch the box to
// the origin. Without points it stays all zero.
struct Caixa {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool vazia = true;
    void incluir(const QPointF& p)
    {
        if (vazia) {
            x0 = x1 = p.x();
            y0 = y1 = p.y();
            vazia = false;
            return;
        }
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
};

void poeCaixa(QByteArray& b, const Caixa& c)
{
    poeDouble(b, c.x0);
    poeDouble(b, c.y0);
    poeDouble(b, c.x1);
    poeDouble(b, c.y1);
}

// Builds the 100-byte header shared by .shp and .shx. The length argument covers the whole file,
// header included, in 16-bit words.
QByteArray cabecalhoShp(qint32 palavras, int shapeType, const Caixa& c)
{
    QByteArray h;
    poeBe32(h, 9994);
    for (int i = 0; i < 5; ++i)
        poeBe32(h, 0);
    poeBe32(h, palavras);
    poeLe32(h, 1000);
    poeLe32(h, shapeType);
    poeCaixa(h, c);
    // Z and M ranges, unused by the flat shapes written here but part of the fixed header size.
    for (int i = 0; i < 4; ++i)
        poeDouble(h, 0.0);
    return h;
}

std::vector<Anel> emGeograficas(std::vector<Anel> partes, int zone)
{
    for (Anel& r : partes)
        for (QPointF& p : r)
            p = utmSouthToLonLat(p, zone);
    return partes;
}

} // namespace

// Inverse transverse Mercator by series. The northing gives a distance along the central meridian
// and from it a first latitude phi1; the distance east of that meridian, as d, then corrects the
// latitude and yields the longitude. The point (500000, 10000000) in zone 22 has m = 0 and d = 0,
// so it comes out at longitude -51, latitude 0.
QPointF utmSouthToLonLat(const QPointF& p, int zone)
{
    // Northings below the false northing give a negative distance, hence negative latitudes in the
    // south.
    const double m = (p.y() - kFalsoNorte) / kK0;
    const double mu = m / kDivisorRetificante;
    const double phi1 = mu + kSerie[0] * std::sin(2 * mu) + kSerie[1] * std::sin(4 * mu) +
                        kSerie[2] * std::sin(6 * mu) + kSerie[3] * std::sin(8 * mu);
    const double s = std::sin(phi1), c = std::cos(phi1), t = std::tan(phi1);
    const double w = 1 - kE2 * s * s;
    // Radii of curvature at phi1: n1 across the meridian, r1 along it.
    const double n1 = kA / std::sqrt(w);
    const double r1 = kAUmMenosE2 / std::pow(w, 1.5);
    const double t1 = t * t;
    const double c1 = kEl2 * c * c;
    const double d = (p.x() - kFalsoLeste) / (kK0 * n1);
    const double d2 = d * d, d3 = d2 * d, d4 = d2 * d2, d5 = d4 * d, d6 = d4 * d2;
    const double phi = phi1 - (n1 * t / r1) *
                                  (d2 / 2 - (5 + 3 * t1 + 10 * c1 - 4 * c1 * c1 - 9 * kEl2) * d4 / 24 +
                                   (61 + 90 * t1 + 298 * c1 + 45 * t1 * t1 - 252 * kEl2 - 3 * c1 * c1) * d6 / 720);
    const double lambda0 = (6.0 * zone - 183.0) * kPi / 180.0;
    const double lambda = lambda0 + (d - (1 + 2 * t1 + c1) * d3 / 6 +
                                     (5 - 2 * c1 + 28 * t1 - 3 * c1 * c1 + 8 * kEl2 + 24 * t1 * t1) * d5 / 120) /
                                        c;
    return QPointF(lambda * 180.0 / kPi, phi * 180.0 / kPi);
}

QString prjText(bool geographic, int zone)
{
    const QString geo = QLatin1String(kGeografico);
    if (geographic)
        return geo;
    // The zone fills %1 first, then the two texts fill %2 and %3 together. Zone 22 has its central
    // meridian at 6 * 22 - 183 = -51.
    return QStringLiteral("PROJCS[\"SIRGAS_2000_UTM_Zone_%1S\",%2,PROJECTION[\"Transverse_Mercator\"],"
                          "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],"
                          "PARAMETER[\"Central_Meridian\",%3],PARAMETER[\"Scale_Factor\",0.9996],"
                          "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]")
        .arg(zone)
        .arg(geo, Numeros::fixo(6.0 * zone - 183.0, 1));
}

// Runs the same cleaning and warnings as build, so its counts and messages match those of an
// export of the same rings.
Result check(const std::vector<std::vector<QPointF>>& rings)
{
    Result r;
    const std::vector<Anel> kept = collect(rings, &r);
    avisos(kept, &r);
    r.polygons = int(kept.size());
    return r;
}

OdsWriter::ZipEntries build(const std::vector<std::vector<QPointF>>& rings, const QString& base, bool geographic,
                            int zone, Result* result)
{
    // Stands in when the caller passes no result, so the steps can write to r unconditionally; the
    // reset drops counts left from an earlier call.
    Result local;
    Result* r = result ? result : &local;
    *r = Result();
    std::vector<Anel> kept = collect(rings, r);
    avisos(kept, r);
    if (geographic)
        kept = emGeograficas(std::move(kept), zone);
    // Shapefile outer rings run clockwise, so those with positive area are turned round. This is
    // done on the final coordinates, and reversing a closed ring leaves it closed.
    for (Anel& anel : kept)
        if (areaComSinal(anel) > 0)
            std::reverse(anel.begin(), anel.end());
    r->polygons = int(kept.size());
    return writeShapes(kept, kPoligono, base, geographic, zone);
}

bool writeZip(const QString& zipPath, const std::vector<std::vector<QPointF>>& rings, const QString& base,
              bool geographic, int zone, Result* result, QString* err)
{
    Result local;
    Result* r = result ? result : &local;
    const OdsWriter::ZipEntries entradas = build(rings, base, geographic, zone, r);
    // build returns four entries even when no ring survives, so the polygon count, not the list,
    // tells whether there is anything to write.
    if (r->polygons <= 0) {
        if (err)
            *err = QStringLiteral("Nenhum polígono fechado para exportar.");
        return false;
    }
    return OdsWriter::writeZip(zipPath, entradas, err);
}

std::vector<std::vector<QPointF>> linhasLimpas(const std::vector<std::vector<QPointF>>& lines)
{
    std::vector<Anel> r;
    for (const Anel& l : lines) {
        Anel limpa = semRepetidos(l);
        if (limpa.size() >= 2)
            r.push_back(std::move(limpa));
    }
    return r;
}

int countLines(const std::vector<std::vector<QPointF>>& lines)
{
    return int(linhasLimpas(lines).size());
}

bool writeLinesZip(const QString& zipPath, const std::vector<std::vector<QPointF>>& lines, const QString& base,
                   bool geographic, int zone, int* count, QString* err)
{
    std::vector<Anel> limpas = linhasLimpas(lines);
    // Set before the empty check, so the caller reads 0 when the export is refused for lack of
    // lines.
    if (count)
        *count = int(limpas.size());
    if (limpas.empty()) {
        if (err)
            *err = QStringLiteral("Nenhuma linha para exportar.");
        return false;
    }
    if (geographic)
        limpas = emGeograficas(std::move(limpas), zone);
    return OdsWriter::writeZip(zipPath, writeShapes(limpas, kLinha, base, geographic, zone), err);
}

OdsWriter::ZipEntries writeShapes(const std::vector<std::vector<QPointF>>& parts, int shapeType, const QString& base,
                                  bool geographic, int zone)
{
    Caixa total;
    for (const Anel& p : parts)
        for (const QPointF& q : p)
            total.incluir(q);
    QByteArray registros, indice;
    // Offsets and lengths count 16-bit words, so the first record starts at 50, right after the
    // 100-byte header.
    qint32 deslocamento = 50;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Anel& parte = parts[i];
        Caixa c;
        for (const QPointF& q : parte)
            c.incluir(q);
        // Type, box, part count, point count and part index take 48 bytes, or 24 words; each point
        // adds two doubles, or 8 words. A ring of 5 points takes 24 + 40 = 64 words.
        const qint32 palavras = qint32(24 + 8 * parte.size());
        poeBe32(registros, qint32(i + 1));
        poeBe32(registros, palavras);
        poeLe32(registros, shapeType);
        poeCaixa(registros, c);
        // One part, its number of points, and the index where that part starts.
        poeLe32(registros, 1);
        poeLe32(registros, qint32(parte.size()));
        poeLe32(registros, 0);
        for (const QPointF& q : parte) {
            poeDouble(registros, q.x());
            poeDouble(registros, q.y());
        }
        poeBe32(indice, deslocamento);
        poeBe32(indice, palavras);
        // The extra 4 words are the record's own header. After a first record of 64 words the next
        // one starts at 50 + 64 + 4 = 118.
        deslocamento += palavras + 4;
    }
    const QByteArray shp = cabecalhoShp(qint32((100 + registros.size()) / 2), shapeType, total) + registros;
    const QByteArray shx = cabecalhoShp(qint32((100 + indice.size()) / 2), shapeType, total) + indice;
    // The table needs one row per shape, in the same order, because readers match the files by
    // position.
    CampoDbf campoId{"ID", 10, 0, {}};
    campoId.valores.reserve(parts.size());
    for (size_t i = 1; i <= parts.size(); ++i)
        campoId.valores.push_back(double(i));
    return {
        {base + QStringLiteral(".shp"), shp},
        {base + QStringLiteral(".shx"), shx},
        {base + QStringLiteral(".dbf"), tabelaDbf({campoId})},
        {base + QStringLiteral(".prj"), prjText(geographic, zone).toLatin1()},
    };
}

QByteArray tabelaDbf(const std::vector<CampoDbf>& campos, QString* erro)
{
    // The shortest column sets the number of records, so each record has a value in every field;
    // surplus values are left out.
    size_t registros = campos.empty() ? 0 : campos.front().valores.size();
    for (const CampoDbf& c : campos)
        registros = std::min(registros, c.valores.size());
    // Each field's values as written, at the widest decimals (up to the format's) that fit.
    std::vector<std::vector<QByteArray>> textos(campos.size());
    std::vector<int> larguras(campos.size()), decimais(campos.size());
    for (size_t f = 0; f < campos.size(); ++f) {
        const CampoDbf& c = campos[f];
        for (size_t r = 0; r < registros; ++r)
            if (!std::isfinite(c.valores[r])) {
                if (erro)
                    *erro = QStringLiteral("O valor do registro %1 do campo %2 não é um número.")
                                .arg(r + 1)
                                .arg(QString::fromLatin1(c.nome));
                return {};
            }
        // Both start one past their limits so that the loop runs at least once, with the declared
        // decimals. 1234567890123456.5 at 4 decimals takes 21 characters, at 3 it takes 20, and at
        // 2 it fits in 19.
        int largura = kLarguraMaximaDbf + 1;
        int casas = std::max(0, c.decimais) + 1;
        while (largura > kLarguraMaximaDbf && casas > 0) {
            --casas;
            textos[f].clear();
            largura = std::max(1, c.largura);
            for (size_t r = 0; r < registros; ++r) {
                textos[f].push_back(QByteArray::number(c.valores[r], 'f', casas));
                largura = std::max(largura, int(textos[f].back().size()));
            }
        }
        if (largura > kLarguraMaximaDbf) {
            // The texts now hold the spelling without decimals; this finds the first one too long,
            // to name its record.
            size_t r = 0;
            while (r + 1 < textos[f].size() && textos[f][r].size() <= kLarguraMaximaDbf)
                ++r;
            if (erro)
                *erro = QStringLiteral("O valor do registro %1 não cabe no campo %2 do DBF.")
                            .arg(r + 1)
                            .arg(QString::fromLatin1(c.nome));
            return {};
        }
        larguras[f] = largura;
        decimais[f] = casas;
    }

    const int nCampos = int(campos.size());
    // Begins at 1 for the deletion mark, the blank written before each record; a single field of
    // width 10 makes records of 11 bytes.
    int tamanhoRegistro = 1;
    for (int l : larguras)
        tamanhoRegistro += l;
    QByteArray t;
    const QDate hoje = QDate::currentDate();
    t.append(char(3));
    // The year is stored as an offset from 1900, so 2024 becomes 124.
    t.append(char(hoje.year() - 1900));
    t.append(char(hoje.month()));
    t.append(char(hoje.day()));
    poeLe32(t, qint32(registros));
    // Header length: 32 fixed bytes, 32 per field and the end mark, or 65 for one field. Readers
    // use it to find the first record.
    poeLe16(t, quint16(32 + 32 * nCampos + 1));
    poeLe16(t, quint16(tamanhoRegistro));
    t.append(QByteArray(20, '\0'));
    for (int f = 0; f < nCampos; ++f) {
        // Cut to 10 characters so that the 11-byte slot keeps at least one closing zero.
        QByteArray nome = campos[size_t(f)].nome.left(10);
        nome.append(QByteArray(11 - nome.size(), '\0'));
        t.append(nome);
        t.append('N');
        t.append(QByteArray(4, '\0'));
        t.append(char(larguras[size_t(f)]));
        t.append(char(decimais[size_t(f)]));
        t.append(QByteArray(14, '\0'));
    }
    t.append(char(0x0D));
    t.reserve(t.size() + qsizetype(registros) * tamanhoRegistro + 1);
    for (size_t r = 0; r < registros; ++r) {
        t.append(' ');
        // Each width is at least that of the field's longest text, so padding on the left gives
        // records of equal length.
        for (int f = 0; f < nCampos; ++f)
            t.append(textos[size_t(f)][r].rightJustified(larguras[size_t(f)], ' '));
    }
    t.append(char(0x1A));
    return t;
}

} // namespace ShpExport
