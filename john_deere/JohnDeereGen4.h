#pragma once
// John Deere display data: the field, guidance-line and reading records, the readers of Gen4 and
// GS3 2630 exports, the Gen4 writer, the plot storage text and the vertex spacing of curves.
// Points are geographic: x = longitude, y = latitude, WGS 84 degrees.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace JohnDeereGen4 {

using Anel = std::vector<QPointF>;
using Aneis = std::vector<std::vector<QPointF>>;
using Arquivos = std::vector<std::pair<QString, QByteArray>>;

// One guidance line.
struct Linha {
    QString nome;
    QString id;
    bool ab = false; // AB line (one part: A, B) or adaptive curve (one or more parts)
    Aneis partes;
};

// One field of a display.
struct Talhao {
    QString cliente;
    QString fazenda;
    QString nome;
    QString clienteId;
    QString fazendaId;
    QString id;
    QStringList limites;   // one name per boundary read
    QStringList limiteIds; // one identifier per boundary, same order
    Aneis exteriores;
    Aneis interiores;
    std::vector<Linha> linhas;
};

// The result of reading one display export.
struct Leitura {
    std::vector<Talhao> talhoes; // in display order (client, farm, field name)
    QString erro;                // empty on success
    QString monitor;             // "Gen4", "GS3 2630" or empty
    QStringList avisos;
    int nClientes = 0;
    int nFazendas = 0;
};

// ---- geometry helpers ----

// A new random UUID as 36 lower-case hex characters with hyphens, without braces.
QString novoGuid();
// Initial great-circle bearing from a to b, degrees clockwise from north, in [0, 360).
double rumoAB(const QPointF& a, const QPointF& b);
// Area of a ring in hectares (local equirectangular projection, shoelace), never negative.
double areaHa(const Anel& anel);
// Exterior areas minus interior areas, in hectares, never negative.
double areaHa(const Talhao& t);
// UTM zone number of a longitude, 1 to 60.
int fusoDaLongitude(double longitude);
// Mean of the exterior vertices; (0, 0) without any.
QPointF centro(const Talhao& t);
// Whether a text is made only of hexadecimal digits and hyphens (and is not empty): safe in a file name.
bool soHexEHifen(const QString& s);
// Sorts fields into the display order (client, farm, field name; locale-aware, stable).
void ordenarParaExibicao(std::vector<Talhao>& talhoes);

// ---- readers ----

// Reads a Gen4 export (MasterData.xml + SpatialFiles) or hands a GS3 2630 export to lerGs3.
Leitura ler(const Arquivos& arquivos);
// Whether the files look like a GS3 2630 export (.fdShape, .SpatialCatalog or setup.fds).
bool pareceGs3(const Arquivos& arquivos);
// Reads the .SpatialCatalog catalogs and .fdShape geometry of a GS3 2630 export.
Leitura lerGs3(const Arquivos& arquivos);

// ---- writer ----

// The files of a Gen4 data folder ("MasterData.xml" first, then "SpatialFiles/..."), the existing
// MasterData.xml spliced when not empty. *escritos receives one plot per input plot, in order, with the
// identifiers assigned. Empty with a message in *erro on failure.
Arquivos escreverGen4(const std::vector<Talhao>& talhoes, const QByteArray& existente,
                      std::vector<Talhao>* escritos = nullptr, QString* erro = nullptr);

// The splice of a writer's elements into an existing MasterData.xml text: the groups of new elements and
// the identifiers of the boundaries and lines that are written again.
struct Emenda {
    QString clientes, fazendas, talhoes; // element texts, each group in order
    QString trilhas;                     // AB lines then adaptive curves
    QString limites;                     // boundaries
    QStringList limitesApagar;           // StringGuid of OperationalBoundary elements to remove
    QStringList linhasApagar;            // StringGuid of ABLine / AdaptiveCurve elements to remove
};
// The existing text with the elements removed by their exact spans (found in one XML pass) and the
// groups inserted at their anchors, rebuilt in one go; empty with a message when the text is not well
// formed or has no Setup element.
QString emendarMasterData(const QString& existente, const Emenda& emenda, QString* erro = nullptr);
// Decodes a MasterData.xml by its byte-order mark or declared encoding (UTF-8, UTF-16, ISO-8859-1,
// US-ASCII), the declaration rewritten to UTF-8; false with a message when the encoding is unknown or the
// bytes are not valid in it (nothing that lost characters is ever written back).
bool decodificarMasterData(const QByteArray& bytes, QString* texto, QString* erro = nullptr);

// ---- plot storage text and vertex spacing ----

// The plot as printable ASCII (Base64 of the zlib-compressed compact JSON).
QString guardarTalhao(const Talhao& t);
// guardarTalhao of each plot, in order (the plots shared among a few threads, joined before returning).
std::vector<QString> guardarTalhoes(const std::vector<const Talhao*>& talhoes);
// Decodes a storage text into *t; false (and *t untouched) when it does not decode.
bool lerTalhaoGuardado(const QString& texto, Talhao* t);
// The curve thinned to at least `minimo` metres between points and split so that no step exceeds
// `maximo` metres (no split when maximo <= 0).
Anel espacarVertices(const Anel& pontos, double minimo, double maximo);

// ---- the drawing's record of display fields ("vindraJohnDeere") ----

// The members both the import and the export store for a plot: ids, names, "areaHa" and "geo".
QJsonObject entradaDoRegistro(const Talhao& t);
// The same with the plot's storage text already made.
QJsonObject entradaDoRegistro(const Talhao& t, const QString& geo);
// The import's rule: the first entry with the same "id" is replaced whole, else the entry is appended.
void substituirEntrada(QJsonArray& talhoes, const QJsonObject& entrada);
// substituirEntrada for each entry in order.
void substituirEntradas(QJsonArray& talhoes, const std::vector<QJsonObject>& entradas);
// The export's rule: the entry's members are copied into the first entry with the same "id" (its other
// members stay), else the entry is appended.
void atualizarEntrada(QJsonArray& talhoes, const QJsonObject& entrada);
// The plots of the record's entries whose "geo" decodes, in order.
std::vector<Talhao> talhoesDoRegistro(const QJsonObject& registro);

} // namespace JohnDeereGen4
