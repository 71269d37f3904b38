// Readers of display exports: Gen4 (MasterData.xml + SpatialFiles GeoJSON) and GS3 2630
// (.SpatialCatalog XML + .fdShape geometry). Pure functions of the files they are given.
#include "john_deere/JohnDeereGen4.h"

#include "formats/XmlRapido.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace JohnDeereGen4 {

namespace {

// Names that open a record in lerRegistros, compared with their exact case. A further kind of
// record needs its name here and a branch in ler, which picks records by the same strings.
const QStringList kTopo = {QStringLiteral("Client"),        QStringLiteral("Farm"),
                           QStringLiteral("Field"),         QStringLiteral("OperationalBoundary"),
                           QStringLiteral("AdaptiveCurve"), QStringLiteral("ABLine")};

// One record of MasterData.xml, flat for every kind in kTopo: a kind fills the members it has and
// the rest stay empty. References between records are kept as identifiers and resolved later by
// ler, so the order of records in the document does not matter.
struct Entidade {
    QString elemento;
    // marcado holds the TaggedEntity attribute, which ler looks up among the field identifiers;
    // cliente is the Client attribute, used for farms.
    QString guid, nome, marcado, cliente;
    // Trimmed text of the Farm child, filled for Field records; it is looked up among the farms'
    // identifiers.
    QString fazenda;
    // Name of the geometry file, matched in ler without regard to letter case or folder.
    QString arquivo;
    QPointF a, b;
    // Tell a point that was present from the default (0, 0); an AB line is made when both are set.
    bool temA = false, temB = false;
};

// "a/b/c.xml" gives "c.xml". Without a slash lastIndexOf returns -1, so mid(0) keeps the whole
// name.
QString ultimoComponente(const QString& nome)
{
    return nome.mid(nome.lastIndexOf(QLatin1Char('/')) + 1);
}

bool iguaisFuzzy(double a, double b)
{
    // A relative tolerance is useless next to zero, so there the difference is compared with an
    // absolute 1e-12. Otherwise the bound scales with the smaller value: at longitude 50 two
    // values may differ by 5e-11 degrees and still count as equal.
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// Rings are kept open, without the repeated last vertex, so later size tests count real corners:
// A, B, C, A becomes three points, while A, B, A becomes two and fails the minimum of three. A
// single point is left alone.
void tirarFechamento(Anel& anel)
{
    if (anel.size() > 1 && iguaisFuzzy(anel.front().x(), anel.back().x())
        && iguaisFuzzy(anel.front().y(), anel.back().y()))
        anel.pop_back();
}

// Number of different values of one text member, chosen by the member pointer. Fields with an
// empty value share one entry in the set.
int distintos(const std::vector<Talhao>& ts, QString Talhao::*campo)
{
    QSet<QString> s;
    for (const Talhao& t : ts)
        s.insert(t.*campo);
    return int(s.size());
}

// Last step of both readers. It reorders the fields, so the positions held in the readers' index
// tables are invalid afterwards and nothing may be attached through them.
void concluir(Leitura& r)
{
    ordenarParaExibicao(r.talhoes);
    r.nClientes = distintos(r.talhoes, &Talhao::clienteId);
    r.nFazendas = distintos(r.talhoes, &Talhao::fazendaId);
}

// An export holds at least this many bytes per geometry point it really carries (a GeoJSON position is
// 6 or more, a .fdShape record 20), so a read that keeps more points than its bytes allow is reading the
// same files over and over.
constexpr qint64 kBytesPorPonto = 4;
// Floor for small exports: 2 MB would allow 524288 points at 4 bytes each, so the floor of 1000000
// applies; 40 MB allows 10485760.
constexpr qint64 kMinimoDePontos = 1000000;

// What one read may still keep: geometry points up to a bound set by the export's size, so memory stays
// proportional to the input; and the count of points dropped for a coordinate that is not finite.
struct Orcamento {
    qint64 limite = 0;
    // Points kept so far, added up by gastar over the whole read.
    qint64 lidos = 0;
    // Total size of the export's files, kept for the error message as well as for the limit.
    qint64 bytes = 0;
    qint64 naoFinitos = 0;

    // Reaching the limit exactly is still allowed. The readers test this between items, so a read
    // can pass the limit by the points of one item before it stops.
    bool esgotado() const { return lidos > limite; }
    // Charges the rings from index desde onwards, for a list that already held rings charged
    // earlier.
    void gastar(const Aneis& aneis, size_t desde = 0)
    {
        for (size_t i = desde; i < aneis.size(); ++i)
            lidos += qint64(aneis[i].size());
    }
};

Orcamento orcamentoDe(const Arquivos& arquivos)
{
    Orcamento o;
    for (const auto& [nome, bytes] : arquivos) {
        Q_UNUSED(nome);
        o.bytes += bytes.size();
    }
    // Integer division, then the larger of the two bounds, so the limit is never below
    // kMinimoDePontos.
    o.limite = std::max(kMinimoDePontos, o.bytes / kBytesPorPonto);
    return o;
}

QString erroDeOrcamento(const Orcamento& o)
{
    return QStringLiteral("A exportação cita mais geometria do que seus arquivos contêm: passou de %1 pontos, o "
                          "limite para %2 MB de arquivos. Nada foi lido.")
        .arg(o.limite)
        .arg(QString::number(double(o.bytes) / (1024 * 1024), 'f', 1));
}

// Adds one warning with the total for the read, and nothing when no point was dropped.
void avisarNaoFinitos(Leitura& r, const Orcamento& o)
{
    if (o.naoFinitos > 0)
        r.avisos << QStringLiteral("%1 ponto(s) de geometria com coordenada não finita (NaN ou infinito) ficaram de "
                                   "fora.")
                        .arg(o.naoFinitos);
}

bool finito(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A number of the catalogs or the setup file; text that is not a finite number reads as 0.
double numeroFinito(QStringView texto)
{
    bool ok = false;
    const double v = texto.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// ---- Gen4 ----

using XmlRapido::Leitor;
using XmlRapido::LeitorQt;

// The two overloads let lerRegistros pass an element name in either string type without building a
// QString first.
bool ehDoTopo(QLatin1String nome)
{
    return kTopo.contains(nome);
}

bool ehDoTopo(QStringView nome)
{
    return kTopo.contains(nome);
}

// Takes longitude before latitude, to match x and y. Missing or unreadable text becomes 0 through
// numeroFinito.
QPointF pontoDe(const QString& lon, const QString& lat)
{
    return {numeroFinito(lon), numeroFinito(lat)};
}

// The records of one document, by either reader: a depth counter (0 outside the root) and at most one
// open record.
template <class L>
void lerRegistros(L& x, std::vector<Entidade>& lista)
{
    int profundidade = 0;
    int nivelAberto = -1;
    Entidade atual;
    QString texto;
    for (;;) {
        const Leitor::Token tk = x.proximo();
        if (tk == Leitor::Inicio) {
            ++profundidade;
            const auto nome = x.nome();
            if (nivelAberto < 0) {
                // An element without StringGuid opens no record, as nothing could refer to it. Its
                // children are still examined, since nivelAberto stays negative.
                if (ehDoTopo(nome) && x.temAtributo(QLatin1String("StringGuid"))) {
                    // An archived record is skipped with all its content. Whatever refers to it
                    // then finds no match in ler: the boundaries of an archived field are dropped,
                    // and a field of an archived farm keeps the farm's identifier but no name.
                    if (x.atributo(QLatin1String("Archived")) == QLatin1String("true")) {
                        x.pularElemento();
                        --profundidade;
                        continue;
                    }
                    // Starts from empty members so that no file name, farm or point of the
                    // previous record carries over.
                    atual = Entidade();
                    atual.elemento = nome.toString();
                    atual.guid = x.atributo(QLatin1String("StringGuid"));
                    atual.nome = x.atributo(QLatin1String("Name"));
                    atual.marcado = x.atributo(QLatin1String("TaggedEntity"));
                    atual.cliente = x.atributo(QLatin1String("Client"));
                    // Depth of the record's own element. Until it closes, nested elements are read
                    // as its parts, even when their name is in kTopo.
                    nivelAberto = profundidade;
                }
                continue;
            }
            // Inside a Field, Farm is a reference whose text is the farm's identifier, not a
            // record of its own.
            if (nome == QLatin1String("Farm") && atual.elemento == QLatin1String("Field")) {
                if (!x.textoDoElemento(&texto))
                    return;
                atual.fazenda = texto.trimmed();
                // Reading the text also consumes the end of the element, so its level is given
                // back here. Otherwise the count would stay one too high and the record would not
                // close at its own end.
                --profundidade;
            } else if (nome == QLatin1String("FilenameWithExtension")) {
                if (!x.textoDoElemento(&texto))
                    return;
                atual.arquivo = texto.trimmed();
                --profundidade;
            } else if (nome == QLatin1String("APoint")) {
                atual.a = pontoDe(x.atributo(QLatin1String("Longitude")), x.atributo(QLatin1String("Latitude")));
                atual.temA = true;
            } else if (nome == QLatin1String("BPoint")) {
                atual.b = pontoDe(x.atributo(QLatin1String("Longitude")), x.atributo(QLatin1String("Latitude")));
                atual.temB = true;
            }
        } else if (tk == Leitor::Fim) {
            // A record opened at depth 3 closes at the end met at depth 3. Ends of deeper
            // children, such as APoint at 4, just lower the counter.
            if (profundidade == nivelAberto) {
                lista.push_back(atual);
                nivelAberto = -1;
            }
            --profundidade;
        } else {
            // Any other token ends the read, be it the end of the document or an error. A record
            // still open is not added, so the list holds complete records.
            return;
        }
    }
}

// The fast reader first; a document outside its subset, or with an error, is read again by Qt's reader,
// which also gives the error. Qt's reader keeps its limit on entity expansion and never fetches external
// entities, so a document built to expand without end fails quickly.
void lerXml(const QByteArray& bytes, std::vector<Entidade>& lista, QString* erro)
{
    // The list may already hold records of an earlier MasterData.xml, so the fallback must cut
    // back to this size and not clear it.
    const size_t antes = lista.size();
    Leitor rapido(bytes);
    lerRegistros(rapido, lista);
    if (!rapido.fora())
        return;
    // Drops what the fast reader added before it gave up; the second pass starts from the
    // beginning and would otherwise duplicate those records.
    lista.resize(antes);
    LeitorQt qt(bytes);
    lerRegistros(qt, lista);
    // Records completed before the error stay in the list. The message ends up as a warning in
    // ler, so one broken document does not stop the read by itself.
    if (qt.x.hasError() && erro)
        *erro = QStringLiteral("MasterData.xml com erro: %1 (linha %2)").arg(qt.x.errorString()).arg(qt.x.lineNumber());
}

// Turns GeoJSON positions into points. A position of fewer than two numbers is skipped, and values
// after the second, such as an altitude, are ignored.
Anel anelDe(const QJsonArray& a)
{
    Anel r;
    r.reserve(size_t(a.size()));
    for (const QJsonValue& v : a) {
        const QJsonArray p = v.toArray();
        if (p.size() >= 2)
            r.emplace_back(p.at(0).toDouble(), p.at(1).toDouble());
    }
    tirarFechamento(r);
    return r;
}

// A FeatureCollection gives its features; any other root is returned as the single item, which
// covers a lone Feature and a bare geometry. Bytes that are not JSON give one empty object, from
// which partesDaGeometria later takes no parts.
std::vector<QJsonObject> feicoes(const QByteArray& bytes)
{
    const QJsonObject raiz = QJsonDocument::fromJson(bytes).object();
    std::vector<QJsonObject> r;
    if (raiz.value(QStringLiteral("type")).toString() == QLatin1String("FeatureCollection")) {
        for (const QJsonValue& f : raiz.value(QStringLiteral("features")).toArray())
            r.push_back(f.toObject());
    } else {
        r.push_back(raiz);
    }
    return r;
}

// The coordinates of each part of a geometry of the type or of its Multi form; none for another type.
std::vector<QJsonArray> partesDaGeometria(const QJsonObject& g, QLatin1String tipoSimples)
{
    const QString tipo = g.value(QStringLiteral("type")).toString();
    const QJsonArray coords = g.value(QStringLiteral("coordinates")).toArray();
    std::vector<QJsonArray> r;
    if (tipo == tipoSimples)
        r.push_back(coords);
    else if (tipo == QStringLiteral("Multi") + tipoSimples)
        for (const QJsonValue& p : coords)
            r.push_back(p.toArray());
    return r;
}

// Accepts a Feature or a bare geometry. A null "geometry" becomes an empty object and so yields no
// parts.
QJsonObject geometria(const QJsonObject& f)
{
    return f.contains(QStringLiteral("geometry")) ? f.value(QStringLiteral("geometry")).toObject() : f;
}

// Adds the rings of one boundary file to the field's lists, after those of boundaries read before.
// The first ring of a polygon is its outline and the others are holes, unless the feature is
// marked as interior, when all its rings are holes.
void lerLimite(const QByteArray& bytes, Aneis& exteriores, Aneis& interiores)
{
    for (const QJsonObject& f : feicoes(bytes)) {
        const QJsonObject g = geometria(f);
        const bool interior = f.value(QStringLiteral("properties"))
                                  .toObject()
                                  .value(QStringLiteral("boundarytype"))
                                  .toString()
                                  .compare(QLatin1String("Interior"), Qt::CaseInsensitive)
                              == 0;
        for (const QJsonArray& pol : partesDaGeometria(g, QLatin1String("Polygon"))) {
            bool primeiro = true;
            for (const QJsonValue& a : pol) {
                Anel anel = anelDe(a.toArray());
                const bool externo = primeiro && !interior;
                // Cleared before the size test, so when a degenerate outline is dropped the hole
                // that follows it is not taken for the outline.
                primeiro = false;
                if (anel.size() < 3)
                    continue;
                (externo ? exteriores : interiores).push_back(std::move(anel));
            }
        }
    }
}

// Each LineString, or each member of a MultiLineString, becomes a separate part; parts of fewer
// than two points are dropped, so the result may be empty.
Aneis lerCurva(const QByteArray& bytes)
{
    Aneis partes;
    for (const QJsonObject& f : feicoes(bytes)) {
        const QJsonObject g = geometria(f);
        for (const QJsonArray& l : partesDaGeometria(g, QLatin1String("LineString"))) {
            Anel parte = anelDe(l);
            if (parte.size() >= 2)
                partes.push_back(std::move(parte));
        }
    }
    return partes;
}

// ---- GS3 2630 ----

struct Gs3Item {
    // erid and talhaoRef stay exactly as written in the catalog, braces included, until the end of
    // lerGs3. pasta is the chavePasta of the catalog, used to find the geometry beside it.
    QString elemento, erid, nome, arquivo, talhaoRef, pasta;
    // Origin in degrees that anexarTrilha adds to the offsets stored in a track's file.
    double refLat = 0, refLon = 0;
    QPointF a, b;
    bool temA = false, temB = false;
    // Names from the NameIDPair children, which anexarLimite joins to name a boundary.
    QStringList nomes;
};

struct PontoFd {
    QPointF p;
    // Value stored with the point; in a track, one near 999.9 marks a break.
    float valor = 0;
};
using PecaFd = std::vector<PontoFd>;

bool terminaCom(const QString& nome, const char* sufixo)
{
    return nome.endsWith(QLatin1String(sufixo), Qt::CaseInsensitive);
}

// Folder of a path in lower case, so a catalog and its geometry meet whatever the case:
// "GS3/A.fdShape" gives "gs3", and a name without a folder gives ".".
QString chavePasta(const QString& nome)
{
    const int barra = nome.lastIndexOf(QLatin1Char('/'));
    return barra < 0 ? QStringLiteral(".") : nome.left(barra).toLower();
}

// Copies the bytes instead of casting the pointer, because values in the file need not be aligned
// for T, then converts from little-endian to the machine's order.
template <class T>
T le(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

// Each part holds a piece count and its pieces, each piece a point count and its records (a part of one
// piece is the plain layout). Every count is compared against what is left of the file before anything
// is multiplied, so no count read from the file can overflow or read past its end. The pieces come back
// one after the other.
std::vector<PecaFd> lerFdShape(const QByteArray& b)
{
    // The header takes 48 bytes, each count 8, and each point 20: two doubles and a float. One
    // part with one piece of three points is therefore 48 + 8 + 8 + 60 = 124 bytes.
    constexpr qint64 kInicioPartes = 48, kContagem = 8, kPonto = 20;
    std::vector<PecaFd> pecas;
    const qint64 n = b.size();
    // With 48 bytes or more, the part count at offsets 32 to 39 can be read.
    if (n <= 47)
        return pecas;
    const char* d = b.constData();
    const qint64 nPartes = le<qint64>(d + 32);
    // A count outside this range is taken as not being this layout, and nothing is read.
    if (nPartes < 1 || nPartes > 100000)
        return pecas;
    qint64 pos = kInicioPartes;
    for (qint64 k = 0; k < nPartes; ++k) {
        if (n - pos < kContagem)
            return pecas;
        const qint64 nPecas = le<qint64>(d + pos);
        pos += kContagem;
        // Every piece needs at least its own 8-byte count, so with 24 bytes left a part may
        // announce three pieces at most. Failure here or below returns the pieces completed so
        // far.
        if (nPecas < 0 || nPecas > (n - pos) / kContagem)
            return pecas;
        for (qint64 j = 0; j < nPecas; ++j) {
            if (n - pos < kContagem)
                return pecas;
            const qint64 np = le<qint64>(d + pos);
            // In the 124-byte example pos is 56 here, leaving 124 - 56 - 8 = 60 bytes: a count of
            // 3 passes and 4 is refused. It also bounds the reserve below.
            if (np < 0 || np > (n - pos - kContagem) / kPonto)
                return pecas;
            pos += kContagem;
            PecaFd peca;
            peca.reserve(size_t(np));
            for (qint64 i = 0; i < np; ++i, pos += kPonto) {
                PontoFd pt;
                pt.p = QPointF(le<double>(d + pos), le<double>(d + pos + 8));
                // The float is read as 32 raw bits, put in the machine's byte order, and then
                // copied unchanged into valor.
                const quint32 bits = le<quint32>(d + pos + 16);
                std::memcpy(&pt.valor, &bits, sizeof bits);
                peca.push_back(pt);
            }
            pecas.push_back(std::move(peca));
        }
    }
    return pecas;
}

double numero(const QXmlStreamAttributes& at, const char* nome)
{
    return numeroFinito(at.value(QLatin1String(nome)));
}

// What all the catalogs of an export say, gathered before anything is resolved, so an item may
// refer to a field of another catalog. For a repeated client, farm or field erid, the last one
// read wins.
struct TabelasGs3 {
    QHash<QString, QString> clientes;
    QHash<QString, std::pair<QString, QString>> fazendas; // erid -> (name, clientRef)
    std::map<QString, std::pair<QString, QString>> talhoes; // erid -> (name, farmRef), erid order
    std::vector<Gs3Item> itens;
    QSet<QString> guiasNaoLidas; // erids of AB curves, circle tracks and lines outside a field
};

// Adds one catalog to the shared tables. An XML error ends the loop, and what was completed before
// it stays.
void lerCatalogo(const QByteArray& bytes, const QString& pasta, TabelasGs3& t)
{
    QXmlStreamReader x(bytes);
    // Field of the current SpatialItems, in force until the next one starts; empty before the
    // first.
    QString talhaoRef;
    bool aberto = false;
    Gs3Item item;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType tk = x.readNext();
        if (tk == QXmlStreamReader::StartElement) {
            const QStringView nome = x.name();
            const QXmlStreamAttributes at = x.attributes();
            // Copies the text, since the views returned by the attributes do not outlive this turn
            // of the loop.
            const auto attr = [&at](const char* n) { return at.value(QLatin1String(n)).toString(); };
            const bool ehItem = nome == QLatin1String("Boundary") || nome == QLatin1String("CurvedTrackLine")
                                || nome == QLatin1String("ABLine");
            // Guidance that will not be read is noted by erid so that lerGs3 can count it in a
            // warning. Boundaries outside a field are not guidance and are not counted.
            const bool naoLida = nome == QLatin1String("ABCurve") || nome == QLatin1String("CircleTrack")
                                 || (talhaoRef.isEmpty() && nome != QLatin1String("Boundary") && ehItem);
            if (naoLida && at.hasAttribute(QLatin1String("erid")))
                t.guiasNaoLidas.insert(attr("erid"));
            if (nome == QLatin1String("Client")) {
                t.clientes.insert(attr("erid"), attr("name"));
            } else if (nome == QLatin1String("Farm")) {
                t.fazendas.insert(attr("erid"), {attr("name"), attr("clientRef")});
            } else if (nome == QLatin1String("Field")) {
                t.talhoes[attr("erid")] = {attr("name"), attr("farmRef")};
            } else if (nome == QLatin1String("SpatialItems")) {
                talhaoRef = attr("eridFieldRef");
            } else if (ehItem && !talhaoRef.isEmpty() && at.hasAttribute(QLatin1String("erid"))) {
                // Starts an item with fresh values; the child elements that follow fill it until
                // its end element.
                item = Gs3Item();
                item.elemento = nome.toString();
                item.erid = attr("erid");
                item.nome = attr("name");
                item.arquivo = attr("fileName");
                item.talhaoRef = talhaoRef;
                item.pasta = pasta;
                aberto = true;
            } else if (aberto) {
                if (nome == QLatin1String("vrReferenceLatitude")) {
                    item.refLat = numero(at, "value");
                } else if (nome == QLatin1String("vrReferenceLongitude")) {
                    item.refLon = numero(at, "value");
                } else if (nome == QLatin1String("APoint")) {
                    item.a = QPointF(numero(at, "longitude"), numero(at, "latitude"));
                    item.temA = true;
                } else if (nome == QLatin1String("BPoint")) {
                    item.b = QPointF(numero(at, "longitude"), numero(at, "latitude"));
                    item.temB = true;
                } else if (nome == QLatin1String("NameIDPair")) {
                    item.nomes << attr("Name");
                }
            }
        } else if (tk == QXmlStreamReader::EndElement && aberto) {
            // The item is stored at its end, once its reference point, line points and names are
            // in. Without an open item, as for a line outside a field, the end is ignored.
            const QStringView nome = x.name();
            if (nome == QLatin1String("Boundary") || nome == QLatin1String("CurvedTrackLine")
                || nome == QLatin1String("ABLine")) {
                t.itens.push_back(item);
                aberto = false;
            }
        }
    }
}

// Even-odd crossing test of the point against the ring.
bool dentroDoAnel(const QPointF& p, const Anel& anel)
{
    bool dentro = false;
    const size_t n = anel.size();
    // j trails i by one and starts at the last vertex, which closes the open ring. With no
    // vertices the loop does not run and the answer is false.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& a = anel[j];
        const QPointF& b = anel[i];
        // One end strictly above and the other not, so a vertex level with the point is not
        // counted twice, and horizontal edges are skipped, which keeps the divisor below from
        // being zero.
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            const double x = (p.y() - b.y()) * (a.x() - b.x()) / (a.y() - b.y()) + b.x();
            // Counts crossings to the right. For the square (0,0), (4,0), (4,4), (0,4) and the
            // point (1,1), the edge at x = 4 counts and the one at x = 0 does not: one crossing,
            // inside.
            if (x > p.x())
                dentro = !dentro;
        }
    }
    return dentro;
}

// Adds one boundary to the field, using the file's coordinates directly as longitude and latitude.
// Pieces carry no mark of outline or hole here, so that is worked out from their areas and
// positions.
void anexarLimite(Talhao& t, const Gs3Item& item, const std::vector<PecaFd>& partes, Orcamento& orc)
{
    Aneis aneis;
    for (const PecaFd& parte : partes) {
        Anel anel;
        anel.reserve(parte.size());
        for (const PontoFd& p : parte) {
            if (finito(p.p))
                anel.push_back(p.p);
            else
                ++orc.naoFinitos;
        }
        tirarFechamento(anel);
        if (anel.size() >= 3)
            aneis.push_back(std::move(anel));
    }
    // Leaves before the name and identifier are added, so the field's boundary lists name just
    // those boundaries that gave a ring.
    if (aneis.empty())
        return;
    std::vector<double> areas;
    for (const Anel& a : aneis)
        areas.push_back(areaHa(a));
    for (size_t i = 0; i < aneis.size(); ++i) {
        bool buraco = false;
        // A hole is a ring whose first vertex lies inside a strictly larger one: 2 ha within 50 ha
        // is a hole. Strictness keeps two equal rings from being holes of each other. The rings
        // are copied, not moved, because later turns still test against them.
        for (size_t j = 0; j < aneis.size() && !buraco; ++j)
            buraco = j != i && areas[j] > areas[i] && dentroDoAnel(aneis[i].front(), aneis[j]);
        (buraco ? t.interiores : t.exteriores).push_back(aneis[i]);
    }
    t.limites << (item.nomes.isEmpty() ? QStringLiteral("LIMITE") : item.nomes.join(QStringLiteral(", ")));
    t.limiteIds << item.erid;
    orc.gastar(aneis);
}

// Each piece of the file ends the track's current piece, as a break value does.
void anexarTrilha(Talhao& t, const Gs3Item& item, const std::vector<PecaFd>& partes, Orcamento& orc)
{
    Linha l;
    l.nome = item.nome;
    l.id = item.erid;
    l.ab = false;
    for (const PecaFd& parte : partes) {
        Anel peca;
        // Ends the current piece, keeping it if it has at least two points, and leaves peca empty
        // for the next one.
        const auto fechar = [&] {
            if (peca.size() >= 2)
                l.partes.push_back(peca);
            peca.clear();
        };
        for (const PontoFd& p : parte) {
            // The tolerance absorbs float rounding: 999.5 is a break and 999.0 is not. The point
            // carrying the mark is not part of the line.
            if (std::abs(p.valor - 999.9f) < 0.5f) {
                fechar();
                continue;
            }
            // Track files store offsets from the item's reference point: reference longitude -47.5
            // and x 0.002 give -47.498. The sum is what gets tested for being finite, so a bad
            // reference is caught too.
            const QPointF q(item.refLon + p.p.x(), item.refLat + p.p.y());
            if (!finito(q)) {
                ++orc.naoFinitos;
                continue;
            }
            // Skips a point within 1e-8 degrees of the previous one, about a millimetre on the
            // ground, so no step of zero length remains.
            if (!peca.empty() && std::abs(peca.back().x() - q.x()) <= 1e-8 && std::abs(peca.back().y() - q.y()) <= 1e-8)
                continue;
            peca.push_back(q);
        }
        fechar();
    }
    // Charged before the move below, which leaves l without its parts.
    orc.gastar(l.partes);
    if (!l.partes.empty())
        t.linhas.push_back(std::move(l));
}

// Removes one opening and one closing brace, each on its own: "{12ab}" becomes "12ab", and a text
// without braces is unchanged.
QString semChaves(QString s)
{
    if (s.startsWith(QLatin1Char('{')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('}')))
        s.chop(1);
    return s;
}

} // namespace

bool pareceGs3(const Arquivos& arquivos)
{
    for (const auto& [nome, bytes] : arquivos) {
        Q_UNUSED(bytes);
        if (terminaCom(nome, ".fdShape") || terminaCom(nome, ".SpatialCatalog")
            || ultimoComponente(nome).toLower() == QLatin1String("setup.fds"))
            return true;
    }
    return false;
}

// Works in passes: gather all catalogs and the position of each geometry file, build the fields,
// then attach each item to its field. Braces are removed from the identifiers after that, and
// sorting comes last.
Leitura lerGs3(const Arquivos& arquivos)
{
    Leitura r;
    r.monitor = QStringLiteral("GS3 2630");
    TabelasGs3 t;
    // Points into arquivos, which outlives this call's use of it; no geometry bytes are copied.
    QHash<QString, const QByteArray*> geometrias;
    for (const auto& [nome, bytes] : arquivos) {
        if (terminaCom(nome, ".SpatialCatalog"))
            lerCatalogo(bytes, chavePasta(nome), t);
        if (terminaCom(nome, ".fdShape")) {
            const QString arq = ultimoComponente(nome);
            const int ponto = arq.lastIndexOf(QLatin1Char('.'));
            // The key is folder plus name without extension, in lower case, as a catalog's
            // fileName is looked up: "GS3/Limite1.fdShape" is stored as "gs3/limite1".
            geometrias.insert(chavePasta(nome) + QLatin1Char('/') + arq.left(ponto).toLower(), &bytes);
        }
    }

    QHash<QString, int> indice;
    for (const auto& [erid, v] : t.talhoes) {
        Talhao f;
        f.id = erid;
        f.nome = v.first;
        f.fazendaId = v.second;
        const auto fz = t.fazendas.constFind(f.fazendaId);
        // A field whose farm is unknown is kept, with its farm identifier but without farm or
        // client names.
        if (fz != t.fazendas.cend()) {
            f.fazenda = fz->first;
            f.clienteId = fz->second;
            f.cliente = t.clientes.value(f.clienteId);
        }
        // Stores a position and not a pointer, because the vector may move its elements while it
        // grows.
        indice.insert(erid, int(r.talhoes.size()));
        r.talhoes.push_back(std::move(f));
    }

    QSet<QString> tratados;
    int faltando = 0;
    Orcamento orc = orcamentoDe(arquivos);
    for (const Gs3Item& item : t.itens) {
        // Stops early once the limit is passed; the test after the loop turns that into an error.
        if (orc.esgotado())
            break;
        // An erid listed again, in the same or another catalog, is handled once, so its geometry
        // is not attached twice.
        if (tratados.contains(item.erid))
            continue;
        tratados.insert(item.erid);
        const auto it = indice.constFind(item.talhaoRef);
        if (it == indice.cend())
            continue;
        Talhao& f = r.talhoes[size_t(*it)];
        if (item.elemento == QLatin1String("ABLine")) {
            // An AB line comes complete from the catalog as one part of two points and needs no
            // geometry file; with one end missing it is left out.
            if (item.temA && item.temB)
                f.linhas.push_back(Linha{item.nome, item.erid, true, {{item.a, item.b}}});
            continue;
        }
        const QByteArray* geo = item.arquivo.isEmpty()
                                    ? nullptr
                                    : geometrias.value(item.pasta + QLatin1Char('/') + item.arquivo.toLower());
        if (!geo) {
            ++faltando;
            continue;
        }
        const std::vector<PecaFd> partes = lerFdShape(*geo);
        if (item.elemento == QLatin1String("Boundary"))
            anexarLimite(f, item, partes, orc);
        else
            anexarTrilha(f, item, partes, orc);
    }
    // Going over the limit discards every field, so a caller gets an error and never a partly read
    // export.
    if (orc.esgotado()) {
        r.talhoes.clear();
        r.erro = erroDeOrcamento(orc);
        return r;
    }

    // Done after the items are attached, because the lookups above compare identifiers as the
    // catalogs write them, braces included.
    for (Talhao& f : r.talhoes) {
        f.id = semChaves(f.id);
        f.fazendaId = semChaves(f.fazendaId);
        f.clienteId = semChaves(f.clienteId);
        for (QString& id : f.limiteIds)
            id = semChaves(id);
        for (Linha& l : f.linhas)
            l.id = semChaves(l.id);
    }
    if (faltando > 0)
        r.avisos << QStringLiteral("%1 arquivo(s) .fdShape citado(s) nos catálogos não está(ão) na pasta.").arg(faltando);
    // An erid that was also met as an item of a field is not reported: three noted, one of them
    // handled, gives a warning for two. Both sets still hold the raw identifiers.
    const int naoLidas = int((t.guiasNaoLidas - tratados).size());
    if (naoLidas > 0)
        r.avisos << QStringLiteral("%1 linha(s) de direção de tipo não lido (ABCurve, CircleTrack ou fora de um talhão) "
                                   "ficaram de fora.")
                        .arg(naoLidas);
    avisarNaoFinitos(r, orc);
    if (r.talhoes.empty()) {
        r.erro = QStringLiteral("A exportação do GS3 2630 não tem talhões (ImportExport.SpatialCatalog).");
        return r;
    }
    concluir(r);
    return r;
}

// With a MasterData.xml the export is read as Gen4, even when GS3 files are also present; without
// one, lerGs3 takes over. Records of all the documents go into one list, which is then walked
// three times: names, fields, geometry.
Leitura ler(const Arquivos& arquivos)
{
    std::vector<const QByteArray*> mestres;
    QHash<QString, const QByteArray*> tabela;
    for (const auto& [nome, bytes] : arquivos) {
        // Folders are ignored, so "SpatialFiles/X.json" is found as "x.json". If two folders hold
        // the same file name, the later one in arquivos is used.
        const QString ultimo = ultimoComponente(nome).toLower();
        if (ultimo == QLatin1String("masterdata.xml"))
            mestres.push_back(&bytes);
        else
            tabela.insert(ultimo, &bytes);
    }
    Leitura r;
    if (mestres.empty()) {
        if (pareceGs3(arquivos))
            return lerGs3(arquivos);
        r.erro = QStringLiteral("Não há MasterData.xml (Gen4) nem SpatialCatalog/.fdShape (GS3 2630) na exportação.\n\n"
                                "Escolha a pasta Gen4 ou GS3_2630 do pendrive, ou o .zip dela.");
        return r;
    }
    r.monitor = QStringLiteral("Gen4");
    if (pareceGs3(arquivos))
        r.avisos << QStringLiteral("A exportação também tem a pasta do GS3 2630; foram lidos os dados do Gen4.");

    std::vector<Entidade> lista;
    for (const QByteArray* m : mestres) {
        QString erro;
        lerXml(*m, lista, &erro);
        if (!erro.isEmpty())
            r.avisos << erro;
    }

    // Names are collected before any field is built, since a Field may come before its Farm or
    // Client in the list.
    QHash<QString, QString> nomeCliente, nomeFazenda, clienteDaFazenda;
    for (const Entidade& e : lista) {
        if (e.elemento == QLatin1String("Client")) {
            nomeCliente.insert(e.guid, e.nome);
        } else if (e.elemento == QLatin1String("Farm")) {
            nomeFazenda.insert(e.guid, e.nome);
            clienteDaFazenda.insert(e.guid, e.cliente);
        }
    }
    QHash<QString, int> indice;
    for (const Entidade& e : lista) {
        if (e.elemento != QLatin1String("Field"))
            continue;
        Talhao t;
        t.id = e.guid;
        t.nome = e.nome;
        t.fazendaId = e.fazenda;
        // For a farm that was not read, the field keeps the identifier while the farm name, client
        // and client identifier stay empty.
        if (nomeFazenda.contains(t.fazendaId)) {
            t.fazenda = nomeFazenda.value(t.fazendaId);
            t.clienteId = clienteDaFazenda.value(t.fazendaId);
            t.cliente = nomeCliente.value(t.clienteId);
        }
        indice.insert(t.id, int(r.talhoes.size()));
        r.talhoes.push_back(std::move(t));
    }

    int faltando = 0;
    Orcamento orc = orcamentoDe(arquivos);
    for (const Entidade& e : lista) {
        if (orc.esgotado())
            break;
        const bool limite = e.elemento == QLatin1String("OperationalBoundary");
        const bool curva = e.elemento == QLatin1String("AdaptiveCurve");
        if (!limite && !curva && e.elemento != QLatin1String("ABLine"))
            continue;
        // Boundaries and lines tagged to something that is not a field read here are left out.
        const auto it = indice.constFind(e.marcado);
        if (it == indice.cend())
            continue;
        Talhao& t = r.talhoes[size_t(*it)];
        if (!limite && !curva) {
            if (e.temA && e.temB)
                t.linhas.push_back(Linha{e.nome, e.guid, true, {{e.a, e.b}}});
            continue;
        }
        const QByteArray* arq = e.arquivo.isEmpty() ? nullptr : tabela.value(e.arquivo.toLower());
        if (!arq) {
            ++faltando;
            continue;
        }
        if (limite) {
            const size_t antes = t.exteriores.size() + t.interiores.size();
            // The field's lists may hold rings of earlier boundaries. With two exterior rings
            // before and three after, charging starts at index 2 and counts just the new one.
            const size_t exterioresAntes = t.exteriores.size(), interioresAntes = t.interiores.size();
            lerLimite(*arq, t.exteriores, t.interiores);
            orc.gastar(t.exteriores, exterioresAntes);
            orc.gastar(t.interiores, interioresAntes);
            // Name and identifier are added together and after a ring was really read, which keeps
            // the two lists in step.
            if (t.exteriores.size() + t.interiores.size() > antes) {
                t.limites << e.nome;
                t.limiteIds << e.guid;
            }
        } else {
            // Parts are charged before the line is moved into the field, and a curve without any
            // usable part is not added.
            Linha l{e.nome, e.guid, false, lerCurva(*arq)};
            orc.gastar(l.partes);
            if (!l.partes.empty())
                t.linhas.push_back(std::move(l));
        }
    }
    // As in lerGs3, passing the limit returns no fields at all, just the error.
    if (orc.esgotado()) {
        r.talhoes.clear();
        r.erro = erroDeOrcamento(orc);
        return r;
    }
    if (faltando > 0)
        r.avisos << QStringLiteral("%1 arquivo(s) citado(s) no MasterData.xml não está(ão) na pasta SpatialFiles.").arg(faltando);
    if (r.talhoes.empty()) {
        r.erro = QStringLiteral("O MasterData.xml não tem talhões (Field).");
        return r;
    }
    concluir(r);
    return r;
}

} // namespace JohnDeereGen4
