/*
 * Assembles display exports in memory by plain concatenation, without a parser or XML library in
 * between. For Gen4, the record builders each return one element, which callers join and wrap with
 * masterData(), while the GeoJSON builders produce the geometry files those records name. For the
 * 2630, catalogo() wraps the catalog body and the fdShape functions emit binary geometry. Text
 * arguments go in unescaped, so callers pass text that is already valid XML, and nothing checks
 * that the identifiers linking records exist.
 */
#pragma once
// Fixture builders for display exports: Gen4 MasterData.xml records and GeoJSON files, GS3 2630
// catalogs and .fdShape geometry written byte by byte from the layout.

#include "john_deere/JohnDeereGen4.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace JdApoio {

using JohnDeereGen4::Anel;
using JohnDeereGen4::Arquivos;

// 17 significant digits are enough for a double to be read back exactly; 0.1 becomes
// 0.10000000000000001.
inline QByteArray num(double v)
{
    return QByteArray::number(v, 'g', 17);
}

// A Gen4 MasterData.xml: the records are inserted as given inside <Setup>.
inline QByteArray masterData(const QByteArray& registros)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><SetupFile xmlns=\"urn:schemas-johndeere-com:Setup\">"
           "<Setup>"
           + registros + "</Setup></SetupFile>";
}

inline QByteArray cliente(const QByteArray& guid, const QByteArray& nome)
{
    return "<Client StringGuid=\"" + guid + "\" Name=\"" + nome + "\" />";
}

// The farm points to its client by an attribute, whereas talhao() points to its farm by a child
// element.
inline QByteArray fazenda(const QByteArray& guid, const QByteArray& nome, const QByteArray& clienteGuid)
{
    return "<Farm StringGuid=\"" + guid + "\" Name=\"" + nome + "\" Client=\"" + clienteGuid + "\" />";
}

// `extra` is raw attribute text placed right after the name's closing quote, so it has to begin
// with a blank.
inline QByteArray talhao(const QByteArray& guid, const QByteArray& nome, const QByteArray& fazendaGuid,
                         const QByteArray& extra = {})
{
    return "<Field StringGuid=\"" + guid + "\" Name=\"" + nome + "\"" + extra + "><Farm>" + fazendaGuid
           + "</Farm></Field>";
}

// TaggedEntity holds the field's identifier, which is what ties the boundary to its field. The
// geometry stays in a separate file, of which the record carries the name.
inline QByteArray limite(const QByteArray& guid, const QByteArray& nome, const QByteArray& talhaoGuid,
                         const QByteArray& arquivo)
{
    return "<OperationalBoundary StringGuid=\"" + guid + "\" TaggedEntity=\"" + talhaoGuid + "\" Name=\"" + nome
           + "\"><Geometry><FilenameWithExtension>" + arquivo
           + "</FilenameWithExtension></Geometry></OperationalBoundary>";
}

inline QByteArray curva(const QByteArray& guid, const QByteArray& nome, const QByteArray& talhaoGuid,
                        const QByteArray& arquivo)
{
    return "<AdaptiveCurve StringGuid=\"" + guid + "\" Name=\"" + nome + "\" TaggedEntity=\"" + talhaoGuid
           + "\"><Geometry><FilenameWithExtension>" + arquivo + "</FilenameWithExtension></Geometry></AdaptiveCurve>";
}

// Both points sit inside the record, so no geometry file is involved. QPointF keeps longitude in x
// and latitude in y: the point {2, 1} is written as Latitude="1" Longitude="2".
inline QByteArray linhaAB(const QByteArray& guid, const QByteArray& nome, const QByteArray& talhaoGuid, QPointF a,
                          QPointF b)
{
    return "<ABLine StringGuid=\"" + guid + "\" Name=\"" + nome + "\" TaggedEntity=\"" + talhaoGuid
           + "\"><APoint Latitude=\"" + num(a.y()) + "\" Longitude=\"" + num(a.x()) + "\" /><BPoint Latitude=\""
           + num(b.y()) + "\" Longitude=\"" + num(b.x()) + "\" /></ABLine>";
}

// Writes a JSON array of [longitude, latitude] pairs. With `fechar` the first vertex is repeated
// at the end, as GeoJSON polygon rings require: (0,0), (1,0), (1,1) gains a fourth pair [0,0]. An
// empty ring gives "[]", and the test for emptiness keeps anel[0] from being read.
inline QByteArray posicoes(const Anel& anel, bool fechar)
{
    QByteArray s = "[";
    for (size_t i = 0; i < anel.size(); ++i)
        s += (i ? "," : "") + QByteArray("[") + num(anel[i].x()) + "," + num(anel[i].y()) + "]";
    if (fechar && !anel.empty())
        s += ",[" + num(anel[0].x()) + "," + num(anel[0].y()) + "]";
    return s + "]";
}

// A boundary file: one Polygon feature per ring list, each flagged interior or not.
inline QByteArray geojsonLimite(const std::vector<std::vector<Anel>>& poligonos, const std::vector<bool>& internos = {})
{
    QByteArray s = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (size_t k = 0; k < poligonos.size(); ++k) {
        QByteArray aneis;
        for (size_t i = 0; i < poligonos[k].size(); ++i)
            aneis += (i ? "," : "") + posicoes(poligonos[k][i], true);
        // A flag list shorter than the polygon list means exterior for the rest, so the default
        // empty list makes all of them exterior.
        const bool interno = k < internos.size() && internos[k];
        s += (k ? "," : "") + QByteArray("{\"type\":\"Feature\",\"properties\":{\"boundarytype\":\"")
             + (interno ? "interior" : "Exterior") + "\"},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":["
             + aneis + "]}}";
    }
    return s + "]}";
}

// A single Feature and not a collection. Its parts are written open, since closing them would add
// a segment back to the start.
inline QByteArray geojsonCurva(const std::vector<Anel>& partes)
{
    QByteArray s = "{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiLineString\",\"coordinates\":[";
    for (size_t i = 0; i < partes.size(); ++i)
        s += (i ? "," : "") + posicoes(partes[i], false);
    return s + "]}}";
}

// Counter-clockwise from the south-west corner, with the side in degrees and the first corner not
// repeated. Tests that need the other direction reverse it.
inline Anel quadrado(double lon, double lat, double lado)
{
    return {{lon, lat}, {lon + lado, lat}, {lon + lado, lat + lado}, {lon, lat + lado}};
}

// ---- GS3 2630 ----

struct PontoFd {
    double x = 0, y = 0;
    float valor = 0;
};

// Appends the value's bytes in little-endian order whatever the machine. The width written is that
// of T, so callers name it explicitly: an int deduced for a count would write 4 bytes where the
// layout has 8.
template <class T>
void poe(QByteArray& b, T v)
{
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The .fdShape layout: 32 header bytes, the part count at 32, 8 unread bytes, then the parts, each a
// piece count and its pieces (a point count and 20-byte point records). `contagem` < 0 writes the real
// number of parts.
inline QByteArray fdShapeEmPecas(const std::vector<std::vector<std::vector<PontoFd>>>& partes, qint64 contagem = -1)
{
    // One part with one piece of two points takes 32 + 8 + 8 + 8 + 8 + 2×20 = 104 bytes: header,
    // part count, unread bytes, piece count, point count and records.
    QByteArray b(32, '\0');
    poe<qint64>(b, contagem < 0 ? qint64(partes.size()) : contagem);
    b.append(8, '\0');
    for (const auto& pecas : partes) {
        poe<qint64>(b, qint64(pecas.size()));
        for (const auto& peca : pecas) {
            poe<qint64>(b, qint64(peca.size()));
            for (const PontoFd& p : peca) {
                poe<double>(b, p.x);
                poe<double>(b, p.y);
                quint32 bits;
                // memcpy copies the float's bit pattern without breaking the aliasing rules. With
                // the two doubles it completes the 8 + 8 + 4 = 20 bytes of a record.
                std::memcpy(&bits, &p.valor, 4);
                poe<quint32>(b, bits);
            }
        }
    }
    return b;
}

// One piece per part.
inline QByteArray fdShape(const std::vector<std::vector<PontoFd>>& partes, qint64 contagem = -1)
{
    std::vector<std::vector<std::vector<PontoFd>>> p;
    for (const auto& parte : partes)
        p.push_back({parte});
    return fdShapeEmPecas(p, contagem);
}

inline std::vector<PontoFd> pontosFd(const Anel& anel)
{
    std::vector<PontoFd> r;
    for (const QPointF& p : anel)
        r.push_back({p.x(), p.y(), 0.f});
    return r;
}

inline QByteArray catalogo(const QByteArray& corpo)
{
    return "<?xml version=\"1.0\"?><ImportExport>" + corpo + "</ImportExport>";
}

} // namespace JdApoio
