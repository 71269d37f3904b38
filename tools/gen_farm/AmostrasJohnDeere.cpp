/*
 * Builds two small sample sets in the layouts of John Deere displays and writes them below a
 * folder: one for Gen4, with an XML master file and GeoJSON geometry, and one for the GS3 2630,
 * with an XML catalogue and binary fdShape files. Farms, plots and tracks are constants, turned
 * into longitude and latitude points and then into bytes in memory. gen4 and gs3 return relative
 * paths with their contents; gerar writes them and arquivos lists their names, so both follow one
 * source. Numbers passed through guid tie catalogue entries to each other and to their geometry
 * files.
 */
#include "AmostrasJohnDeere.h"

#include "formats/Gravacao.h"

#include <QDir>
#include <QFileInfo>
#include <QPointF>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace AmostrasJohnDeere {

// Both folders are relative to the target folder. gerar and arquivos share them, so the listed
// paths match the written ones.
const char* const kPastaGen4 = "jd_gen4/Gen4";
const char* const kPastaGs3 = "jd_gs3/GS3_2630/RCD/EIC";

namespace {

using Anel = std::vector<QPointF>;
using Arquivos = std::vector<std::pair<QString, QByteArray>>;

// Copies the bytes up to the terminating zero, so accents keep the encoding that the compiler gave
// the literal.
QByteArray u8(const char* s)
{
    return QByteArray(s);
}

// Seventeen significant digits are enough for a double to be read back unchanged.
QByteArray num(double v)
{
    return QByteArray::number(v, 'g', 17);
}

// Identifiers are fixed so that the samples regenerate byte for byte.
QByteArray guid(int n)
{
    // The number fills the last group: 101 ends in 000000000101. It must have at most twelve
    // digits, and each entity needs its own number, because references and file names are built
    // from it.
    return QByteArray("6a1f0c2e-5b7d-4e39-9c84-") + QByteArray::number(n).rightJustified(12, '0');
}

// A field's outline: a rectangle around (lon, lat), w × h degrees, its corners slightly pushed so that
// it looks surveyed; `u` cuts a notch from the north side (a U-shaped field).
Anel contorno(double lon, double lat, double w, double h, bool u = false)
{
    // The vertices run counter-clockwise from the south-west and the ring stays open; the writers
    // repeat the first vertex where the format wants it.
    Anel r{{lon, lat}, {lon + w, lat + 0.0002}, {lon + w + 0.0003, lat + h}};
    // The notch goes in between the north-east and north-west corners, walking west, so the ring
    // does not cross itself. With w 0.010 and h 0.008 it spans 0.0035 to 0.0065 across and reaches
    // down to 0.0028 above the south side.
    if (u) {
        r.push_back({lon + w * 0.65, lat + h});
        r.push_back({lon + w * 0.65, lat + h * 0.35});
        r.push_back({lon + w * 0.35, lat + h * 0.35});
        r.push_back({lon + w * 0.35, lat + h});
    }
    r.push_back({lon - 0.0002, lat + h - 0.0001});
    return r;
}

// Returns the ring clockwise when horario is true and counter-clockwise otherwise, whatever its
// direction on entry.
Anel sentidoHorario(Anel a, bool horario)
{
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const QPointF& p = a[i];
        const QPointF& q = a[(i + 1) % a.size()];
        // Sums twice the signed area, with the index wrapping round so that an open ring counts as
        // closed. With x east and y north, a positive sum means counter-clockwise: the unit square
        // from (0,0) through (1,0) gives 2.
        s += p.x() * q.y() - q.x() * p.y();
    }
    if ((s < 0) != horario)
        std::reverse(a.begin(), a.end());
    return a;
}

// Writes the points as a JSON array with longitude before latitude, the order GeoJSON asks for.
// With comAltura each position also carries the constants 0 and 1.
QByteArray posicoes(const Anel& a, bool fechar, bool comAltura)
{
    QByteArray s = "[";
    // Closing adds one more turn, and the remainder leads it back to the first vertex: with four
    // vertices, i = 4 gives 0. A ring to be closed must have at least one vertex.
    for (size_t i = 0; i < a.size() + (fechar ? 1 : 0); ++i) {
        const QPointF& p = a[i % a.size()];
        s += (i ? "," : "") + QByteArray("[") + num(p.x()) + "," + num(p.y()) + (comAltura ? ",0,1]" : "]");
    }
    return s + "]";
}

// ---- Gen4 ----

struct LinhaG4 {
    int id;
    const char* nome;
    // When true, the first and last points of partes[0] are the A and B points, so that part must
    // exist; when false, every part is a pass of the curve.
    bool ab;
    std::vector<Anel> partes;
};

struct TalhaoG4 {
    // These are numbers for guid: fazenda must be the id of a farm in gen4, and limite names the
    // boundary and its file. The rows in talhoesGen4 are filled by position, so the order of the
    // members matters.
    int id, fazenda, limite;
    const char* nome;
    Anel exterior;
    std::vector<Anel> buracos;
    std::vector<LinhaG4> linhas;
};

// Makes separate west-to-east passes of 41 points, each with one full sine wave. With h 0.009 the
// first pass swings around 0.0018 above lat and the second around 0.00405.
std::vector<Anel> curvaOndulada(double lon, double lat, double w, double h, int passadas)
{
    std::vector<Anel> partes;
    for (int k = 0; k < passadas; ++k) {
        Anel p;
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            p.push_back({lon + w * t, lat + h * (0.2 + 0.25 * k) + 0.0015 * std::sin(t * 6.283185307179586)});
        }
        partes.push_back(p);
    }
    return partes;
}

// The four plots cover different cases: one hole with an AB line and a two-pass curve, a notched
// outline, a plot with neither holes nor lines, and two holes with a single-pass curve.
std::vector<TalhaoG4> talhoesGen4()
{
    std::vector<TalhaoG4> t;
    t.push_back({101, 11, 201, "Talhão Açude", contorno(-50.060, -23.560, 0.012, 0.009),
                 {contorno(-50.056, -23.557, 0.002, 0.0015)},
                 {{301, "AB Norte-Sul", true, {{{-50.058, -23.559}, {-50.058, -23.552}}}},
                  {302, "Curva da Várzea", false, curvaOndulada(-50.059, -23.560, 0.011, 0.009, 2)}}});
    t.push_back({102, 11, 202, "Várzea Grande", contorno(-50.045, -23.560, 0.010, 0.008, true), {},
                 {{303, "AB Leste", true, {{{-50.044, -23.5585}, {-50.036, -23.5583}}}}}});
    t.push_back({103, 12, 203, "Pé de Serra 1", contorno(-50.060, -23.548, 0.008, 0.007), {}, {}});
    t.push_back({104, 13, 204, "Chapadão", contorno(-50.048, -23.548, 0.014, 0.010),
                 {contorno(-50.044, -23.545, 0.002, 0.002), contorno(-50.039, -23.542, 0.0015, 0.0015)},
                 {{304, "Curva Única", false, curvaOndulada(-50.047, -23.548, 0.013, 0.010, 1)}}});
    return t;
}

// Writes the outline and each hole as Polygon features of their own, not as rings of one polygon.
QByteArray geojsonLimite(const TalhaoG4& t)
{
    QByteArray f;
    int n = 0;
    // The counter n serves both as the feature id and to decide on the comma. The exterior is
    // turned clockwise and the holes counter-clockwise.
    const auto feicao = [&](const Anel& a, bool interno) {
        f += (n ? "," : "") + QByteArray("{\"geometry\":{\"coordinates\":[") + posicoes(sentidoHorario(a, !interno), true, false)
             + "],\"type\":\"Polygon\"},\"id\":" + QByteArray::number(n) + ",\"properties\":{\"boundarytype\":\""
             + (interno ? "Interior" : "Exterior") + "\",\"isactive\":true,\"ispassable\":true,\"name\":"
             + (interno ? "\"LIMITE INTERNO\"" : "null") + ",\"offsetid\":null,\"parent\":" + (interno ? "0" : "null")
             + ",\"signaltype\":5131},\"type\":\"Feature\"}";
        ++n;
    };
    // The exterior must come first: it gets id 0, which the holes name as their parent. Chapadão
    // thus has 0 for the outline and 1 and 2 for its holes.
    feicao(t.exterior, false);
    for (const Anel& b : t.buracos)
        feicao(b, true);
    return "{\"features\":[" + f + "],\"type\":\"FeatureCollection\"}";
}

// Each pass stays a line string of its own, so the end of one is not joined to the start of the
// next.
QByteArray geojsonCurva(const LinhaG4& l)
{
    QByteArray s;
    for (size_t i = 0; i < l.partes.size(); ++i)
        s += (i ? "," : "") + posicoes(l.partes[i], false, true);
    return "{\"geometry\":{\"coordinates\":[" + s + "],\"type\":\"MultiLineString\"},\"type\":\"Feature\"}";
}

Arquivos gen4()
{
    const QByteArray data = "2026-03-14T09:30:00.000-03:00";
    QByteArray clientes, fazendas, talhoes, trilhas, limites;
    clientes += "<Client Archived=\"false\" StringGuid=\"" + guid(1) + "\" Name=\"Agropecuária São João\" />";
    // Names go into the XML as they are, without escaping, so a reserved character must already be
    // written as an entity, here and in the tables.
    clientes += "<Client Archived=\"false\" StringGuid=\"" + guid(2) + "\" Name=\"Irmãos Araújo &amp; Cia\" />";
    const struct {
        int id, cliente;
        const char* nome;
    } fz[] = {{11, 1, "Santa Luzia"}, {12, 1, "Boa Esperança"}, {13, 2, "Chapadão do Céu"}};
    for (const auto& f : fz)
        fazendas += "<Farm LastModifiedDate=\"" + data + "\" Archived=\"false\" StringGuid=\"" + guid(f.id) + "\" Name=\""
                    + f.nome + "\" Client=\"" + guid(f.cliente) + "\" />";
    Arquivos espaciais;
    for (const TalhaoG4& t : talhoesGen4()) {
        talhoes += "<Field LastModifiedDate=\"" + data + "\" Archived=\"false\" StringGuid=\"" + guid(t.id) + "\" Name=\""
                   + t.nome + "\"><Farm>" + guid(t.fazenda) + "</Farm></Field>";
        // The same name goes into the XML and into the path of the file, whose folder must also
        // agree with the Path element.
        const QByteArray arqLimite = "Boundary" + guid(t.limite) + ".gjson";
        limites += "<OperationalBoundary LastModifiedDate=\"" + data + "\" Archived=\"false\" StringGuid=\"" + guid(t.limite)
                   + "\" TaggedEntity=\"" + guid(t.id) + "\" Name=\"LIMITE EXTERNO\"><Geometry><FilenameWithExtension>"
                   + arqLimite + "</FilenameWithExtension><Path>./SpatialFiles/</Path></Geometry></OperationalBoundary>";
        espaciais.emplace_back(QStringLiteral("SpatialFiles/") + QString::fromLatin1(arqLimite), geojsonLimite(t));
        for (const LinhaG4& l : t.linhas) {
            // An AB line is held entirely in MasterData.xml as two points, latitude from y and
            // longitude from x; curves go on to get a file of their own.
            if (l.ab) {
                const QPointF a = l.partes[0].front(), b = l.partes[0].back();
                trilhas += "<ABLine LastModifiedDate=\"" + data + "\" Archived=\"false\" StringGuid=\"" + guid(l.id)
                           + "\" Name=\"" + l.nome + "\" TaggedEntity=\"" + guid(t.id) + "\"><APoint Latitude=\""
                           + num(a.y()) + "\" Longitude=\"" + num(a.x()) + "\" /><BPoint Latitude=\"" + num(b.y())
                           + "\" Longitude=\"" + num(b.x()) + "\" /></ABLine>";
                continue;
            }
            const QByteArray arq = "AdaptiveCurve" + guid(l.id) + ".gjson";
            trilhas += "<AdaptiveCurve Archived=\"false\" StringGuid=\"" + guid(l.id) + "\" Name=\"" + l.nome
                       + "\" TaggedEntity=\"" + guid(t.id) + "\"><Geometry><FilenameWithExtension>" + arq
                       + "</FilenameWithExtension><Path>./SpatialFiles/</Path></Geometry></AdaptiveCurve>";
            espaciais.emplace_back(QStringLiteral("SpatialFiles/") + QString::fromLatin1(arq), geojsonCurva(l));
        }
    }
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SetupFile "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns=\"urn:schemas-johndeere-com:Setup\"><Setup>"
                           + clientes + fazendas + talhoes + "<Guidance><Tracks>" + trilhas + "</Tracks></Guidance>" + limites
                           + "<CreatedDateTime>2026-03-14T12:30:00.000Z</CreatedDateTime></Setup></SetupFile>\n";
    Arquivos r{{QStringLiteral("MasterData.xml"), xml}};
    r.insert(r.end(), espaciais.begin(), espaciais.end());
    return r;
}

// ---- GS3 2630 ----

template <class T>
void poe(QByteArray& b, T v)
{
    // The bytes are little-endian on any machine. Callers name T explicitly, because it fixes how
    // many bytes are appended.
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}

struct PontoFd {
    QPointF p;
    // Stays 0 for ordinary points; 999.9 marks a break between passes.
    float valor = 0;
};

// Lays out a 48-byte head with the number of parts, then for each part 16 bytes of counts and 20
// bytes per point. The two closed four-corner rings of Baixada take 48 + 2 × (16 + 5 × 20) = 280
// bytes.
QByteArray fdShape(const std::vector<std::vector<PontoFd>>& partes)
{
    QByteArray b(32, '\0');
    poe<qint64>(b, qint64(partes.size()));
    b.append(8, '\0');
    for (const auto& parte : partes) {
        poe<qint64>(b, 1); // one piece
        poe<qint64>(b, qint64(parte.size()));
        for (const PontoFd& p : parte) {
            poe<double>(b, p.p.x());
            poe<double>(b, p.p.y());
            quint32 bits;
            // Carries over the bit pattern of the float; a plain conversion to an integer would
            // turn 999.9 into 999.
            std::memcpy(&bits, &p.valor, 4);
            poe<quint32>(b, bits);
        }
    }
    return b;
}

std::vector<PontoFd> pontos(const Anel& a, bool fechar)
{
    std::vector<PontoFd> r;
    for (size_t i = 0; i < a.size() + (fechar ? 1 : 0); ++i)
        r.push_back({a[i % a.size()], 0.f});
    return r;
}

Arquivos gs3()
{
    // The catalogue carries this reference point and the curve holds offsets from it, so moving it
    // shifts the curve but not the boundaries or the AB line.
    const double refLon = -50.032, refLat = -23.555;
    const Anel campo = contorno(-50.033, -23.556, 0.009, 0.008), mata = contorno(-50.030, -23.553, 0.0015, 0.0012);
    const Anel cerrado = contorno(-50.033, -23.546, 0.007, 0.006, true);
    // The curved track: offsets from the reference point, with a break (999.9) between two passes.
    std::vector<PontoFd> trilha;
    // Two passes of 31 points, the second 0.003 degrees further north, each a half wave bulging
    // north. With the break between them the track has 63 points. The first starts at -50.0325,
    // -23.553.
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i <= 30; ++i) {
            const double t = i / 30.0;
            trilha.push_back({{-0.0005 + 0.008 * t, 0.002 + 0.003 * k + 0.0008 * std::sin(t * 3.14159)}, 0.f});
        }
        if (k == 0)
            trilha.push_back({{0, 0}, 999.9f});
    }
    const QByteArray cat = u8("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ImportExport>\n"
                              " <Client erid=\"{") + guid(401) + "}\" name=\"Sítio Três Marias\"/>\n"
                              " <Farm erid=\"{" + guid(411) + "}\" name=\"Córrego Fundo\" clientRef=\"{" + guid(401) + "}\"/>\n"
                              " <Field erid=\"{" + guid(421) + "}\" name=\"Baixada\" farmRef=\"{" + guid(411) + "}\"/>\n"
                              " <Field erid=\"{" + guid(422) + "}\" name=\"Cerrado Alto\" farmRef=\"{" + guid(411) + "}\"/>\n"
                              " <SpatialItems eridFieldRef=\"{" + guid(421) + "}\">\n"
                              "  <Boundary erid=\"{" + guid(431) + "}\" fileName=\"" + guid(431) + "\">"
                              "<NameIDPair Name=\"Baixada\"/><NameIDPair Name=\"Mata\"/></Boundary>\n"
                              "  <CurvedTrackLine erid=\"{" + guid(441) + "}\" name=\"Curva do Córrego\" fileName=\"" + guid(441) + "\">"
                              "<vrReferenceLatitude value=\"" + num(refLat) + "\"/><vrReferenceLongitude value=\"" + num(refLon) + "\"/>"
                              "</CurvedTrackLine>\n"
                              "  <ABLine erid=\"{" + guid(442) + "}\" name=\"AB Divisa\"><APoint longitude=\"-50.0325\" latitude=\"-23.5555\"/>"
                              "<BPoint longitude=\"-50.0245\" latitude=\"-23.5552\"/></ABLine>\n"
                              " </SpatialItems>\n"
                              " <SpatialItems eridFieldRef=\"{" + guid(422) + "}\">\n"
                              "  <Boundary erid=\"{" + guid(432) + "}\" fileName=\"" + guid(432) + "\"/>\n"
                              " </SpatialItems>\n</ImportExport>\n";
    // The file names repeat the numbers used in the catalogue, which gives them without the
    // extension. The two parts of 431 follow the order of its two names, Baixada and then Mata.
    // The ring of 432 is left open while those of 431 are closed.
    return {{QStringLiteral("setup.fds"), u8("GS3 2630 setup\n")},
            {QStringLiteral("ImportExport.SpatialCatalog"), cat},
            {QString::fromLatin1(guid(431)) + QStringLiteral(".fdShape"), fdShape({pontos(campo, true), pontos(mata, true)})},
            {QString::fromLatin1(guid(432)) + QStringLiteral(".fdShape"), fdShape({pontos(cerrado, false)})},
            {QString::fromLatin1(guid(441)) + QStringLiteral(".fdShape"), fdShape({trilha})}};
}

// Creates subfolders as needed and stops at the first failure, leaving the files written before it
// in place. When the folder itself cannot be made, motivo stays empty; erro may be null.
bool gravarTodos(const QString& pasta, const Arquivos& arquivos, QString* erro)
{
    for (const auto& [nome, bytes] : arquivos) {
        const QString caminho = pasta + QLatin1Char('/') + nome;
        QString motivo;
        if (!QDir().mkpath(QFileInfo(caminho).path()) || !Gravacao::gravar(caminho, bytes, &motivo)) {
            if (erro)
                *erro = QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, motivo);
            return false;
        }
    }
    return true;
}

} // namespace

// Builds the full contents just to take the names, Gen4 first, so the list cannot drift from what
// gerar writes.
QStringList arquivos()
{
    QStringList r;
    for (const auto& [nome, bytes] : gen4())
        r << QString::fromLatin1(kPastaGen4) + QLatin1Char('/') + nome;
    for (const auto& [nome, bytes] : gs3())
        r << QString::fromLatin1(kPastaGs3) + QLatin1Char('/') + nome;
    return r;
}

bool gerar(const QString& pasta, QString* erro)
{
    // If the Gen4 set fails, the GS3 set is not attempted and erro keeps the first reason.
    return gravarTodos(pasta + QLatin1Char('/') + QString::fromLatin1(kPastaGen4), gen4(), erro)
           && gravarTodos(pasta + QLatin1Char('/') + QString::fromLatin1(kPastaGs3), gs3(), erro);
}

} // namespace AmostrasJohnDeere
