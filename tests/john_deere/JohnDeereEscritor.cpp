// The Gen4 writer: writer → reader round trips, identifiers, the splice into an existing MasterData.xml
// (against the naive text-search algorithm as the oracle), hostile existing files and the real readers.
#include "john_deere/JohnDeereGen4.h"

#include "JohnDeereApoio.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <random>

using namespace JohnDeereGen4;
using namespace JdApoio;

namespace {

// Leaves the identifiers unset, so the writer has to assign them unless the test fills them in.
Talhao plot(const QString& cliente, const QString& fazenda, const QString& nome)
{
    Talhao t;
    t.cliente = cliente;
    t.fazenda = fazenda;
    t.nome = nome;
    return t;
}

// Returns the first plot with that name, or nullptr. The pointer refers into `r` and is valid no
// longer than it.
const Talhao* porNome(const Leitura& r, const QString& nome)
{
    for (const Talhao& t : r.talhoes)
        if (t.nome == nome)
            return &t;
    return nullptr;
}

// Relies on the writer putting MasterData.xml first, which IdaEVoltaPeloLeitor checks. A refused
// export has no files and gives empty bytes.
QByteArray masterDe(const Arquivos& a)
{
    return a.empty() ? QByteArray() : a.front().second;
}

// Patterns such as "<Client " end in a blank, so that an element whose name merely starts the same
// way is not counted.
int contar(const QByteArray& texto, const QString& padrao)
{
    return int(QString::fromUtf8(texto).count(padrao));
}

// Folds the files of `novos` into `drive` as the export writes them (same path: replaced).
void gravarNo(Arquivos& drive, const Arquivos& novos)
{
    for (const auto& [nome, bytes] : novos) {
        // Replacing in place keeps the order of the drive, so MasterData.xml stays in front where
        // masterDe() looks for it.
        const auto it = std::find_if(drive.begin(), drive.end(), [&](const auto& p) { return p.first == nome; });
        if (it != drive.end())
            it->second = bytes;
        else
            drive.emplace_back(nome, bytes);
    }
}

// Two plots that share a client but not a farm, built from awkward values: markup characters, "%1"
// and "%10" that a chained QString::arg would replace, a control character XML does not allow, an
// identifier that looks like a path, and a line of one point. The second plot has no boundary at
// all.
std::vector<Talhao> tabela()
{
    Talhao a = plot(QStringLiteral("Cliente & <Sul> \"1\""), QStringLiteral("Fazenda %1"), QStringLiteral("T %10 ç"));
    a.exteriores = {quadrado(-51, -23, 0.01), quadrado(-50.98, -23, 0.005)};
    Anel buraco = quadrado(-50.978, -22.998, 0.001);
    // The hole lies inside the second exterior. quadrado() is counter-clockwise, so reversing
    // makes it clockwise, the opposite of what the writer must emit. The exteriors, left as they
    // are, are opposite to their required direction too.
    std::reverse(buraco.begin(), buraco.end());
    a.interiores = {buraco};
    a.linhas = {Linha{QStringLiteral("AB \u0001um"), {}, true, {{{-51, -23}, {-50.99, -22.995}}}},
                Linha{QStringLiteral("Curva"), QStringLiteral("ab/../x"), false,
                      {{{-51, -23}, {-50.995, -22.996}, {-50.99, -22.994}}, {{-51, -22.999}, {-50.99, -22.998}}}},
                Linha{QStringLiteral("um ponto"), {}, false, {{{-51, -23}}}}};
    Talhao b = plot(a.cliente, QStringLiteral("Outra"), QStringLiteral("Sem limite"));
    b.linhas = {Linha{QStringLiteral("só linha"), {}, true, {{{-50, -20}, {-50, -19.99}}}}};
    return {a, b};
}

} // namespace

TEST(JdEscritor, IdaEVoltaPeloLeitor)
{
    std::vector<Talhao> escritos;
    QString erro;
    const Arquivos arq = escreverGen4(tabela(), {}, &escritos, &erro);
    ASSERT_FALSE(arq.empty()) << erro.toStdString();
    ASSERT_EQ(escritos.size(), 2u);
    EXPECT_EQ(arq[0].first, QStringLiteral("MasterData.xml"));
    // One boundary file, one curve file; the one-point line is neither written nor counted.
    ASSERT_EQ(arq.size(), 3u);
    const Talhao& a = escritos[0];
    EXPECT_EQ(arq[1].first, QStringLiteral("SpatialFiles/Boundary%1.gjson").arg(a.limiteIds.front()));
    EXPECT_TRUE(soHexEHifen(a.linhas[1].id)); // "ab/../x" replaced: files stay inside SpatialFiles
    EXPECT_EQ(arq[2].first, QStringLiteral("SpatialFiles/AdaptiveCurve%1.gjson").arg(a.linhas[1].id));
    // Equal client names share one generated identifier, while different farm names get different
    // ones.
    EXPECT_EQ(escritos[1].clienteId, a.clienteId);
    EXPECT_NE(escritos[1].fazendaId, a.fazendaId);
    EXPECT_TRUE(escritos[1].limiteIds.isEmpty());

    const QByteArray xml = masterDe(arq);
    EXPECT_FALSE(xml.contains('\n'));
    // The U+0001 of the line's name is dropped, not replaced, so the name reads back as "AB um"
    // below.
    EXPECT_FALSE(xml.contains('\x01'));
    EXPECT_TRUE(xml.contains("Name=\"Cliente &amp; &lt;Sul&gt; &quot;1&quot;\""));
    EXPECT_TRUE(xml.contains("Name=\"Fazenda %1\""));
    EXPECT_EQ(contar(xml, QStringLiteral("<Client ")), 1);

    const Leitura r = ler(arq);
    ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_TRUE(r.avisos.isEmpty());
    const Talhao* ra = porNome(r, QStringLiteral("T %10 ç"));
    ASSERT_TRUE(ra);
    EXPECT_EQ(ra->cliente, QStringLiteral("Cliente & <Sul> \"1\""));
    EXPECT_EQ(ra->fazenda, QStringLiteral("Fazenda %1"));
    EXPECT_EQ(ra->id, a.id);
    ASSERT_EQ(ra->exteriores.size(), 2u);
    ASSERT_EQ(ra->interiores.size(), 1u);
    // Compares doubles exactly, whereas the == of QPointF used on the vertices below tolerates
    // tiny differences. The coordinates must therefore be written with enough digits to come back
    // unchanged.
    EXPECT_EQ(areaHa(*ra), areaHa(a));
    ASSERT_EQ(ra->linhas.size(), 2u);
    EXPECT_TRUE(ra->linhas[0].ab);
    EXPECT_EQ(ra->linhas[0].nome, QStringLiteral("AB um"));
    EXPECT_EQ(ra->linhas[0].partes[0], a.linhas[0].partes[0]);
    EXPECT_EQ(ra->linhas[1].partes, a.linhas[1].partes);
    ASSERT_TRUE(porNome(r, QStringLiteral("Sem limite")));
    EXPECT_EQ(porNome(r, QStringLiteral("Sem limite"))->linhas.size(), 1u);

    // Boundary file: features 0, 1 (exteriors, clockwise) and 2 (the hole, counter-clockwise, parent 1).
    const QJsonArray f = QJsonDocument::fromJson(arq[1].second).object().value(QStringLiteral("features")).toArray();
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[2].toObject().value(QStringLiteral("id")).toInt(), 2);
    const QJsonObject p2 = f[2].toObject().value(QStringLiteral("properties")).toObject();
    EXPECT_EQ(p2.value(QStringLiteral("parent")).toInt(), 1);
    EXPECT_TRUE(f[0].toObject().value(QStringLiteral("properties")).toObject().value(QStringLiteral("parent")).isNull());
    // The square enters as (-51,-23), (-50.99,-23), (-50.99,-22.99), (-51,-22.99). Reversed to
    // clockwise it starts at (-51,-22.99) and ends by repeating that vertex.
    EXPECT_TRUE(arq[1].second.startsWith("{\"features\":[{\"geometry\":{\"coordinates\":[[[-51,-22.99],[-50.99,-22.99],[-50.99,-23],[-51,-23],[-51,-22.99]]]"))
        << arq[1].second.left(120).toStdString();
    EXPECT_TRUE(arq[2].second.startsWith("{\"geometry\":{\"coordinates\":[[[-51,-23,0,1],"));
}

// Writes the export to a temporary directory and lets an independent script judge it, so that a
// mistake shared by the writer and the reader here cannot go unnoticed.
TEST(JdEscritor, LeitoresReaisAceitamOQueFoiGravado)
{
    if (!TestSupport::existePrograma(QStringLiteral("xmllint")) || !TestSupport::pythonTemModulo(QStringLiteral("osgeo"))
        || !TestSupport::pythonTemModulo(QStringLiteral("shapely")))
        GTEST_SKIP() << "xmllint, GDAL ou shapely ausente";
    QTemporaryDir tmp;
    const Arquivos novo = escreverGen4(tabela(), {});
    Arquivos drive = novo;
    // The same plots again, spliced into the first file: the second MasterData is checked as well.
    std::vector<Talhao> escritos;
    // Called for the identifiers it generates, which differ from those in `novo`. Splicing these
    // plots in therefore adds records and files instead of replacing the first ones.
    escreverGen4(tabela(), {}, &escritos);
    gravarNo(drive, escreverGen4(escritos, masterDe(novo)));
    for (const auto& [nome, bytes] : drive) {
        const QString caminho = tmp.filePath(nome);
        // Names include the SpatialFiles folder, which open() would not create.
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto s = TestSupport::rodarOraculo(QStringLiteral("gen4_oracle.py"), {tmp.path()});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(s.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("xmllint")).toInt(), 0);
    const QJsonArray arquivos = o.value(QStringLiteral("arquivos")).toArray();
    // A boundary file and a curve file from each of the two exports.
    ASSERT_EQ(arquivos.size(), 4);
    int poligonos = 0;
    for (const QJsonValue& v : arquivos) {
        const QJsonObject a = v.toObject();
        if (a.value(QStringLiteral("geometria")).toString() == QLatin1String("POLYGON")) {
            ++poligonos;
            // The two exteriors and the hole of the first plot. The second plot has no boundary,
            // so it has no polygon file.
            EXPECT_EQ(a.value(QStringLiteral("features")).toInt(), 3);
        } else {
            EXPECT_EQ(a.value(QStringLiteral("geometria")).toString(), QStringLiteral("MULTILINESTRING"));
        }
        EXPECT_TRUE(a.value(QStringLiteral("exteriores_horarios")).toBool());
        EXPECT_TRUE(a.value(QStringLiteral("interiores_anti_horarios")).toBool());
        EXPECT_TRUE(a.value(QStringLiteral("fechados")).toBool());
    }
    EXPECT_EQ(poligonos, 2);
}

// Covers the paths chosen by what is already on the drive: nothing, only blanks, a file to leave
// as it is, a file without Setup, and one whose records are partly replaced.
TEST(JdEscritor, CasosDeArquivoNovoEExistente)
{
    const QByteArray vazio = masterDe(escreverGen4({}, {}));
    EXPECT_TRUE(vazio.contains("<Setup><SourceInformation>"));
    EXPECT_FALSE(vazio.contains("Guidance"));

    const QByteArray existente = "\xEF\xBB\xBF" + masterData(cliente("c1", "C") + fazenda("f1", "F", "c1") + talhao("t1", "T", "f1"));
    // With no plots to add, the existing text comes back byte for byte except for the three bytes
    // of the BOM.
    EXPECT_EQ(masterDe(escreverGen4({}, existente)), existente.mid(3));
    // A file of nothing but blanks counts as no file, so a new document is started.
    EXPECT_TRUE(masterDe(escreverGen4({}, " \n\t ")).contains("<FileSchemaVersion"));

    QString erro;
    EXPECT_TRUE(escreverGen4(tabela(), "<SetupFile><Algo/></SetupFile>", nullptr, &erro).empty());
    EXPECT_EQ(erro, QStringLiteral("O MasterData.xml do pendrive não parece do Gen4 (sem <Setup>)."));

    // Existing client, farm and field are not written again even under new names; boundaries a and b go.
    Talhao t = plot(QStringLiteral("Novo nome"), QStringLiteral("F2"), QStringLiteral("T2"));
    t.clienteId = QStringLiteral("c1");
    t.fazendaId = QStringLiteral("f1");
    t.id = QStringLiteral("t1");
    // The plot owns two of the three boundaries tagged with t1. "cccc-3" is not in its list, so it
    // must survive.
    t.limiteIds = {QStringLiteral("aaaa-1"), QStringLiteral("bbbb-2")};
    t.exteriores = {quadrado(0, 0, 1)};
    const QByteArray comLimites = masterData(cliente("c1", "C") + fazenda("f1", "F", "c1") + talhao("t1", "T", "f1")
                                             + limite("aaaa-1", "A", "t1", "x.gjson") + limite("bbbb-2", "B", "t1", "y.gjson")
                                             + limite("cccc-3", "C", "t1", "z.gjson"));
    std::vector<Talhao> escritos;
    const QByteArray r = masterDe(escreverGen4({t}, comLimites, &escritos));
    EXPECT_EQ(contar(r, QStringLiteral("<Client ")), 1);
    EXPECT_EQ(contar(r, QStringLiteral("<Field ")), 1);
    // The new boundary takes the plot's first identifier, so "aaaa-1" is replaced and still
    // appears once. "bbbb-2" is deleted with nothing in its place, and the identifiers returned
    // shrink to that first one.
    EXPECT_EQ(contar(r, QStringLiteral("StringGuid=\"aaaa-1\"")), 1);
    EXPECT_EQ(contar(r, QStringLiteral("StringGuid=\"bbbb-2\"")), 0);
    EXPECT_EQ(contar(r, QStringLiteral("StringGuid=\"cccc-3\"")), 1);
    EXPECT_EQ(escritos[0].limiteIds, QStringList({QStringLiteral("aaaa-1")}));
    // A boundary in a file without tracks: the new Guidance block goes right before the first boundary.
    t.linhas = {Linha{QStringLiteral("AB"), {}, true, {{{0, 0}, {1, 1}}}}};
    const QString s2 = QString::fromUtf8(masterDe(escreverGen4({t}, comLimites)));
    EXPECT_LT(s2.indexOf(QStringLiteral("<Guidance><Tracks><ABLine")), s2.indexOf(QStringLiteral("<OperationalBoundary")));

    // A non-hex first boundary id is replaced.
    t.limiteIds = {QStringLiteral("../fora")};
    // The boundary identifier becomes part of a file name, so "../fora" could point outside
    // SpatialFiles if it were kept.
    escreverGen4({t}, {}, &escritos);
    EXPECT_TRUE(soHexEHifen(escritos[0].limiteIds.front()));
}

// The second export receives the plots as returned by the first, identifiers included. Those
// identifiers are what lets it replace its earlier records instead of adding them again.
TEST(JdEscritor, ExportarDuasVezesNaoDuplica)
{
    Arquivos drive;
    std::vector<Talhao> primeiros;
    gravarNo(drive, escreverGen4(tabela(), {}, &primeiros));
    std::vector<Talhao> segundos;
    QString erro;
    const Arquivos de2 = escreverGen4(primeiros, masterDe(drive), &segundos, &erro);
    ASSERT_FALSE(de2.empty()) << erro.toStdString();
    gravarNo(drive, de2);
    const QByteArray xml = masterDe(drive);
    static const QRegularExpression guid(QStringLiteral("StringGuid=\"([^\"]+)\""));
    QSet<QString> vistos;
    for (auto it = guid.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
        const QString g = it.next().captured(1);
        // References between records use other attributes or elements, so StringGuid marks
        // definitions alone and a repeated value means a duplicated record.
        EXPECT_FALSE(vistos.contains(g)) << g.toStdString();
        vistos.insert(g);
    }
    // Every spatial file on the drive is named by MasterData.xml.
    for (const auto& [nome, bytes] : drive) {
        // A changed curve or boundary identifier would leave the earlier file on the drive with no
        // record naming it, and this check would catch it.
        if (nome != QLatin1String("MasterData.xml")) {
            EXPECT_TRUE(xml.contains(QFileInfo(nome).fileName().toUtf8())) << nome.toStdString();
        }
    }
    for (size_t i = 0; i < primeiros.size(); ++i) {
        EXPECT_EQ(segundos[i].id, primeiros[i].id);
        EXPECT_EQ(segundos[i].limiteIds, primeiros[i].limiteIds);
    }
    const Leitura r = ler(drive);
    EXPECT_EQ(r.talhoes.size(), 2u);
    EXPECT_EQ(porNome(r, QStringLiteral("T %10 ç"))->linhas.size(), 2u);
}

// An existing file is either refused with nothing changed or extended with its own content intact.
TEST(JdEscritor, ExistentesHostis)
{
    const QByteArray base = masterData(cliente("c1", "C") + fazenda("f1", "F", "c1") + talhao("t1", "T", "f1")
                                       + limite("b1", "L", "t1", "l.gjson"));
    Talhao t = plot(QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("T"));
    t.clienteId = QStringLiteral("c1");
    t.fazendaId = QStringLiteral("f1");
    t.id = QStringLiteral("t1");
    t.exteriores = {quadrado(0, 0, 1)};
    t.limiteIds = {QStringLiteral("b1")};

    // Each entity repeats the one before it eight times: 8, 64, 512 and then 4096 characters for
    // d, from one short attribute.
    QByteArray bomba = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                       "<SetupFile><Setup><Client StringGuid=\"x\" Name=\"&d;\"/></Setup></SetupFile>";
    // Dropping 20 bytes from `base` removes exactly the two final end tags, 8 + 12 characters. In
    // the invalid UTF-8 case, byte C3 needs a continuation byte and 28 is not one. "Setupx" starts
    // with the right name but is another element.
    const struct {
        const char* caso;
        QByteArray existente;
    } recusados[] = {
        {"truncado", base.left(base.size() - 20)},
        {"bilhão de risadas", bomba},
        {"codificação desconhecida", "<?xml version=\"1.0\" encoding=\"EBCDIC-XYZ\"?><SetupFile><Setup/></SetupFile>"},
        {"UTF-8 inválido", "<?xml version=\"1.0\" encoding=\"utf-8\"?><SetupFile><Setup><Client Name=\"\xC3\x28\"/></Setup></SetupFile>"},
        {"sem Setup", "<SetupFile><Setupx/></SetupFile>"},
    };
    for (const auto& c : recusados) {
        QString erro;
        // Two placeholder plots go in while a single plot is exported. A refusal must leave the
        // output list alone, so its size has to stay 2.
        std::vector<Talhao> escritos = {plot({}, {}, QStringLiteral("intocado")), plot({}, {}, QStringLiteral("idem"))};
        EXPECT_TRUE(escreverGen4({t}, c.existente, &escritos, &erro).empty()) << c.caso;
        EXPECT_FALSE(erro.isEmpty()) << c.caso;
        EXPECT_EQ(escritos.size(), 2u) << c.caso;
    }

    // Handled: a self-closing Setup, prefixed names and a Latin-1 file keep every byte of theirs.
    QByteArray latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SetupFile><Setup>"
                       "<Client StringGuid=\"c1\" Name=\"S\xE3o Jo\xE3o\" /></Setup></SetupFile>";
    const struct {
        const char* caso;
        QByteArray existente;
        QString deveConter;
    } aceitos[] = {
        {"Setup vazio", "<SetupFile><Setup /></SetupFile>", QStringLiteral("<SetupFile><Setup><Client")},
        {"prefixos", "<jd:SetupFile xmlns:jd=\"urn:x\"><jd:Setup><jd:Client StringGuid=\"c1\" Name=\"C\"/></jd:Setup></jd:SetupFile>",
         QStringLiteral("<jd:Client StringGuid=\"c1\" Name=\"C\"/>")},
        {"Latin-1", latin, QStringLiteral("Name=\"São João\"")},
        {"boundary vazio", base + QByteArray(), QStringLiteral("<Field StringGuid=\"t1\" Name=\"T\"><Farm>f1</Farm></Field>")},
    };
    for (const auto& c : aceitos) {
        QString erro;
        const QByteArray r = masterDe(escreverGen4({t}, c.existente, nullptr, &erro));
        ASSERT_FALSE(r.isEmpty()) << c.caso << erro.toStdString();
        const QString s = QString::fromUtf8(r);
        EXPECT_TRUE(s.contains(c.deveConter)) << c.caso << " " << s.toStdString();
        // The result is UTF-8, so the old encoding declaration must not survive: a reader obeying
        // it would garble "São João".
        EXPECT_FALSE(s.contains(QStringLiteral("ISO-8859-1"))) << c.caso;
        // One in each case, for two reasons: in `base` the listed b1 is replaced, and in the
        // others there was no boundary and the new one is added.
        EXPECT_EQ(contar(r, QStringLiteral("<OperationalBoundary ")), 1) << c.caso;
    }
}

// ---- the splice against the naive algorithm: a text search per identifier ----

namespace {

// Reference version of the splice. Deletions come first, then clients, farms, fields, tracks and
// boundaries, each position being searched in the text as already changed. It assumes a literal
// "<Setup>" and end tags on the elements to delete, which the generators below provide.
QString ingenuo(QString texto, const Emenda& e)
{
    const auto apagar = [&texto](const QString& padrao) {
        // Without this option the dot stops at a line break, and an element spread over several
        // lines would not be deleted.
        texto.remove(QRegularExpression(padrao, QRegularExpression::DotMatchesEverythingOption));
    };
    for (const QString& g : e.limitesApagar)
        apagar(QStringLiteral("<OperationalBoundary\\b[^>]*StringGuid=\"%1\".*?</OperationalBoundary>")
                   .arg(QRegularExpression::escape(g)));
    // The back-reference makes the end tag match the name that was opened. `[^>]*` keeps the
    // identifier search inside the start tag, and the lazy `.*?` stops at the first matching end
    // tag.
    for (const QString& g : e.linhasApagar)
        apagar(QStringLiteral("<(ABLine|AdaptiveCurve)\\b[^>]*StringGuid=\"%1\".*?</\\1>").arg(QRegularExpression::escape(g)));
    // Returns the end of the last match, or the fallback position when nothing matches.
    const auto ultimo = [&texto](const QString& padrao, qsizetype padrao0) {
        qsizetype p = padrao0;
        for (auto it = QRegularExpression(padrao).globalMatch(texto); it.hasNext();)
            p = it.next().capturedEnd();
        return p;
    };
    // 7 is the length of "<Setup>", so with no clients the insertion point is just inside the
    // element.
    qsizetype p = texto.indexOf(QStringLiteral("<Setup>")) + 7;
    p = ultimo(QStringLiteral("<Client\\b[^>]*/>|</Client>"), p);
    texto.insert(p, e.clientes);
    // Steps over the inserted clients, so that farms follow them when the document has no farm
    // yet.
    p += e.clientes.size();
    // Asks for at least one character before "/>", which skips the "<Farm>" references inside
    // fields. Matching those would put the new farms in the middle of a field.
    p = ultimo(QStringLiteral("<Farm\\b[^>]+/>"), p);
    texto.insert(p, e.fazendas);
    p += e.fazendas.size();
    // New fields follow the last existing one; 8 is the length of "</Field>". With no field they
    // go right after the farms.
    const qsizetype f = texto.lastIndexOf(QStringLiteral("</Field>"));
    texto.insert(f >= 0 ? f + 8 : p, e.talhoes);
    // Returns the position of the first anchor in the list that exists, so the order of the list
    // is a preference, not the order in the text.
    const auto antes = [&texto](const QStringList& ancoras) {
        for (const QString& a : ancoras) {
            const qsizetype i = texto.indexOf(a);
            if (i >= 0)
                return i;
        }
        return qsizetype(-1);
    };
    // No tracks to add means no empty Guidance block. Otherwise they go at the end of the existing
    // Tracks, or into a new block before the boundaries. Deletions have already happened, so a
    // removed boundary cannot serve as the anchor.
    if (!e.trilhas.isEmpty()) {
        const qsizetype t = texto.indexOf(QStringLiteral("</Tracks>"));
        if (t >= 0)
            texto.insert(t, e.trilhas);
        else
            texto.insert(antes({QStringLiteral("<OperationalBoundary"), QStringLiteral("<SourceInformation"), QStringLiteral("</Setup>")}),
                         QStringLiteral("<Guidance><Tracks>") + e.trilhas + QStringLiteral("</Tracks></Guidance>"));
    }
    // Runs last and skips the boundary anchor, so new boundaries land after the existing ones.
    texto.insert(antes({QStringLiteral("<SourceInformation"), QStringLiteral("</Setup>")}), e.limites);
    return texto;
}

} // namespace

// Generates 300 small documents and random edits and requires the same text from both algorithms,
// character for character.
TEST(JdEscritor, EmendaIgualAoAlgoritmoIngenuo)
{
    // The fixed seed repeats the same cases on each run. Taking the remainder, instead of a
    // library distribution, keeps the sequence the same across standard libraries too.
    std::mt19937 rng(4242);
    // Gives 0 to n − 1, so sorte(3) means zero to two elements and sorte(2) is a coin toss. n must
    // be positive.
    const auto sorte = [&rng](int n) { return int(rng() % unsigned(n)); };
    for (int caso = 0; caso < 300; ++caso) {
        QString corpo;
        QStringList guids;
        // Builds an identifier such as "b-1" and remembers it. The first letter later tells
        // boundaries and lines apart when choosing what to delete.
        const auto g = [&](const char* tipo, int i) {
            const QString s = QStringLiteral("%1-%2").arg(QLatin1String(tipo)).arg(i);
            guids << s;
            return s;
        };
        for (int i = 0, n = sorte(3); i < n; ++i)
            corpo += QStringLiteral("<Client StringGuid=\"%1\" Name=\"c\" />").arg(g("c", i));
        // References such as "c-0" may name a client that was not generated. The splice works on
        // positions and on the identifiers to delete, not on these links.
        for (int i = 0, n = sorte(3); i < n; ++i)
            corpo += QStringLiteral("<Farm StringGuid=\"%1\" Name=\"f\" Client=\"c-0\" />").arg(g("f", i));
        for (int i = 0, n = sorte(3); i < n; ++i)
            corpo += QStringLiteral("<Field StringGuid=\"%1\" Name=\"t\"><Farm>f-0</Farm></Field>").arg(g("t", i));
        if (sorte(2)) {
            corpo += QStringLiteral("<Guidance><Tracks>");
            for (int i = 0, n = sorte(4); i < n; ++i)
                corpo += sorte(2) ? QStringLiteral("<ABLine StringGuid=\"%1\" Name=\"a\"><APoint Latitude=\"1\" Longitude=\"2\" /></ABLine>").arg(g("l", i))
                                  : QStringLiteral("<AdaptiveCurve StringGuid=\"%1\"><Geometry /></AdaptiveCurve>").arg(g("l", i));
            corpo += QStringLiteral("</Tracks></Guidance>");
        }
        for (int i = 0, n = sorte(4); i < n; ++i)
            corpo += QStringLiteral("<OperationalBoundary StringGuid=\"%1\" Name=\"b\"><Geometry /></OperationalBoundary>").arg(g("b", i));
        if (sorte(2))
            corpo += QStringLiteral("<SourceInformation><DisplayName /></SourceInformation>");
        const QString texto = QStringLiteral("<?xml version=\"1.0\"?><SetupFile>\n<Setup>") + corpo + QStringLiteral("</Setup></SetupFile>");

        // Each addition is present about half the time, so empty parts and the fallback positions
        // are exercised in many combinations.
        Emenda e;
        if (sorte(2))
            e.clientes = QStringLiteral("<Client StringGuid=\"nc\" />");
        if (sorte(2))
            e.fazendas = QStringLiteral("<Farm StringGuid=\"nf\" Name=\"x\" />");
        if (sorte(2))
            e.talhoes = QStringLiteral("<Field StringGuid=\"nt\"><Farm>nf</Farm></Field>");
        if (sorte(2))
            e.trilhas = QStringLiteral("<ABLine StringGuid=\"nl\"></ABLine>");
        if (sorte(2))
            e.limites = QStringLiteral("<OperationalBoundary StringGuid=\"nb\"></OperationalBoundary>");
        for (const QString& x : guids) {
            if (x.startsWith('b') && sorte(2))
                e.limitesApagar << x;
            if (x.startsWith('l') && sorte(2))
                e.linhasApagar << x;
        }
        // An identifier that occurs nowhere in the document must be ignored, not treated as an
        // error.
        e.linhasApagar << QStringLiteral("ausente");
        QString erro;
        const QString nosso = emendarMasterData(texto, e, &erro);
        ASSERT_FALSE(nosso.isEmpty()) << erro.toStdString();
        // ASSERT ends the test at the first difference and prints the input document that caused
        // it.
        ASSERT_EQ(nosso, ingenuo(texto, e)) << texto.toStdString();
    }
}

// Kept apart from the random comparison because ingenuo() would remove line y along with x here.
// The generators there give each line element an end tag.
TEST(JdEscritor, EmendaNaoAvancaSobreOutrosElementos)
{
    // A self-closing line element: the naive pattern would run on to the next line's end tag.
    const QString texto = QStringLiteral(
        "<SetupFile><Setup><Guidance><Tracks><ABLine StringGuid=\"x\" Name=\"a\" /><ABLine StringGuid=\"y\" Name=\"b\">"
        "</ABLine></Tracks></Guidance></Setup></SetupFile>");
    Emenda e;
    e.linhasApagar << QStringLiteral("x");
    const QString r = emendarMasterData(texto, e);
    EXPECT_FALSE(r.contains(QStringLiteral("\"x\"")));
    EXPECT_TRUE(r.contains(QStringLiteral("<ABLine StringGuid=\"y\" Name=\"b\"></ABLine>"))) << r.toStdString();
}

// ---- existing files as display software and editors write them: indented, CRLF, with a BOM ----

namespace {

// `quebra` goes between adjacent tags and `recuo` is repeated once per level of depth after it.
struct Recuo {
    const char* caso;
    QString quebra, recuo;
};

const Recuo kRecuos[] = {
    {"compacto", {}, {}},
    {"dois espaços", QStringLiteral("\n"), QStringLiteral("  ")},
    {"tabulação", QStringLiteral("\n"), QStringLiteral("\t")},
    {"CRLF", QStringLiteral("\r\n"), QStringLiteral("  ")},
    {"um espaço entre as marcas", QStringLiteral(" "), {}},
};

// The text with a line break and the depth's indentation between every two adjacent tags.
QString indentar(const QString& x, const Recuo& r)
{
    // Without a break there is nothing to insert, and the compact text is returned unchanged.
    if (r.quebra.isEmpty())
        return x;
    QString s;
    int nivel = 0;
    for (qsizetype i = 0; i < x.size();) {
        if (x[i] != QLatin1Char('<')) {
            s += x[i++];
            continue;
        }
        // Takes the next ">" as the end of the tag, so the input must not contain that character
        // inside attribute values.
        const qsizetype fim = x.indexOf(QLatin1Char('>'), i);
        const QStringView marca = QStringView(x).mid(i, fim + 1 - i);
        const bool fecha = marca.startsWith(u"</");
        // Declarations, comments and self-closing elements have no end tag to come, so they must
        // not raise the level.
        const bool abre = !fecha && !marca.startsWith(u"<?") && !marca.startsWith(u"<!") && !marca.endsWith(u"/>");
        // The level drops before an end tag is written and rises after a start tag, so both ends
        // of an element align. With two blanks, "<Setup><Client /></Setup>" puts Client on its own
        // line indented by two and </Setup> back at the margin.
        if (fecha)
            --nivel;
        // A break is added only where the previous character closes a tag. "<Farm>f1</Farm>"
        // therefore stays whole and its text gains no blanks.
        if (i > 0 && x[i - 1] == QLatin1Char('>'))
            s += r.quebra + r.recuo.repeated(nivel);
        s += marca;
        if (abre)
            ++nivel;
        i = fim + 1;
    }
    return s;
}

// The document as a comparable text: names, sorted attributes and namespace declarations, text that is
// not only blanks; elements whose StringGuid is in `fora` are left out with their content.
QString canonico(const QString& texto, const QSet<QString>& fora)
{
    QXmlStreamReader x(texto);
    QString s;
    // Depth inside an omitted element. Start tags raise it and end tags lower it, so comparison
    // resumes after the omitted element's own end tag and not after a child's.
    int pulando = 0;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (pulando || fora.contains(x.attributes().value(QLatin1String("StringGuid")).toString())) {
                ++pulando;
                break;
            }
            QStringList at;
            for (const QXmlStreamAttribute& a : x.attributes())
                at << a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
            for (const QXmlStreamNamespaceDeclaration& n : x.namespaceDeclarations())
                at << QStringLiteral("xmlns:") + n.prefix().toString() + QLatin1Char('=') + n.namespaceUri().toString();
            // Sorting makes the order of attributes and namespace declarations irrelevant to the
            // comparison.
            at.sort();
            s += QLatin1Char('<') + x.qualifiedName().toString() + QLatin1Char(' ') + at.join(QLatin1Char(' ')) + QLatin1Char('>');
            break;
        }
        case QXmlStreamReader::EndElement:
            if (pulando)
                --pulando;
            else
                s += QStringLiteral("</") + x.qualifiedName().toString() + QLatin1Char('>');
            break;
        case QXmlStreamReader::Characters:
            // Text made of blanks is skipped, so indentation and the gaps left by a deletion do
            // not count as differences.
            if (!pulando && !x.isWhitespace())
                s += x.text();
            break;
        default:
            break;
        }
    }
    // A document that fails to parse yields an error text instead of a partial result that might
    // look equal.
    return x.hasError() ? QStringLiteral("erro: ") + x.errorString() : s;
}

} // namespace

// Runs one edit over each layout, with and without a BOM, and compares the documents as XML
// instead of as text. Curve "2222-2" and boundary "cccc-3" belong to t1 but are not listed in the
// plot, so they have to survive.
TEST(JdEscritor, EmendaEmArquivosIndentados)
{
    const QByteArray linhas = "<Guidance><Tracks>" + linhaAB("1111-1", "AB", "t1", {0, 0}, {1, 1})
                              + curva("2222-2", "Curva", "t1", "AdaptiveCurve2222-2.gjson") + "</Tracks></Guidance>";
    const QString compacto = QString::fromUtf8(
        masterData(cliente("c1", "C") + fazenda("f1", "F", "c1") + talhao("t1", "T", "f1") + linhas
                   + limite("aaaa-1", "A", "t1", "x.gjson") + limite("bbbb-2", "B", "t1", "y.gjson")
                   + limite("cccc-3", "C", "t1", "z.gjson") + "<SourceInformation><DisplayName /></SourceInformation>"));
    Talhao t = plot(QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("T"));
    t.clienteId = QStringLiteral("c1");
    t.fazendaId = QStringLiteral("f1");
    t.id = QStringLiteral("t1");
    t.limiteIds = {QStringLiteral("aaaa-1"), QStringLiteral("bbbb-2")};
    t.exteriores = {quadrado(0, 0, 1)};
    t.linhas = {Linha{QStringLiteral("AB novo"), QStringLiteral("1111-1"), true, {{{0, 0}, {2, 2}}}}};
    // A plot of its own: a new client, farm and field with a curve.
    std::vector<Talhao> novos = tabela();
    novos.insert(novos.begin(), t);
    // The existing records the export removes or rewrites: both listed boundaries and the AB line
    // with the same identifier.
    const QSet<QString> substituidos{QStringLiteral("aaaa-1"), QStringLiteral("bbbb-2"), QStringLiteral("1111-1")};

    for (const Recuo& r : kRecuos) {
        for (const bool bom : {false, true}) {
            SCOPED_TRACE(testing::Message() << r.caso << (bom ? " com BOM" : ""));
            const QString texto = indentar(compacto, r);
            QString erro;
            std::vector<Talhao> escritos;
            const Arquivos arq =
                escreverGen4(novos, (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + texto.toUtf8(), &escritos, &erro);
            ASSERT_FALSE(arq.empty()) << erro.toStdString();
            const QString r2 = QString::fromUtf8(masterDe(arq));
            // Every element not replaced survives equal as XML; what was added is the export's own.
            QSet<QString> gravados;
            for (const Talhao& w : escritos) {
                gravados << w.clienteId << w.fazendaId << w.id;
                for (const QString& g : w.limiteIds)
                    gravados << g;
                for (const Linha& l : w.linhas)
                    gravados << l.id;
            }
            // These three were already in the file and are not written again. Leaving them in the
            // set would hide any damage to the existing client, farm or field.
            gravados -= QSet<QString>{QStringLiteral("c1"), QStringLiteral("f1"), QStringLiteral("t1")};
            // The result without what was written must equal the input without what was replaced.
            // That covers both additions and deletions in one comparison.
            EXPECT_EQ(canonico(r2, gravados), canonico(texto, substituidos));
            const Leitura lida = ler(arq);
            EXPECT_TRUE(lida.erro.isEmpty()) << lida.erro.toStdString();
            // The existing plot t1 and the two from tabela().
            EXPECT_EQ(lida.talhoes.size(), 3u);
        }
    }
}

// The splice against the naive algorithm once more, on every indentation.
TEST(JdEscritor, EmendaIndentadaIgualAoAlgoritmoIngenuo)
{
    // Declared outside the loop over layouts, so the sequence continues and each layout gets its
    // own 60 documents, 300 in all.
    std::mt19937 rng(77);
    const auto sorte = [&rng](int n) { return int(rng() % unsigned(n)); };
    for (const Recuo& r : kRecuos) {
        SCOPED_TRACE(r.caso);
        for (int caso = 0; caso < 60; ++caso) {
            QString corpo;
            for (int i = 0, n = sorte(3); i < n; ++i)
                corpo += QStringLiteral("<Client StringGuid=\"c-%1\" Name=\"c\" />").arg(i);
            for (int i = 0, n = sorte(3); i < n; ++i)
                corpo += QStringLiteral("<Field StringGuid=\"t-%1\" Name=\"t\"><Farm>f-0</Farm></Field>").arg(i);
            if (sorte(2)) {
                corpo += QStringLiteral("<Guidance><Tracks>");
                for (int i = 0, n = sorte(4); i < n; ++i)
                    corpo += QStringLiteral("<ABLine StringGuid=\"l-%1\" Name=\"a\"><APoint Latitude=\"1\" Longitude=\"2\" /></ABLine>").arg(i);
                corpo += QStringLiteral("</Tracks></Guidance>");
            }
            for (int i = 0, n = sorte(4); i < n; ++i)
                corpo += QStringLiteral("<OperationalBoundary StringGuid=\"b-%1\" Name=\"b\"><Geometry /></OperationalBoundary>").arg(i);
            if (sorte(2))
                corpo += QStringLiteral("<SourceInformation><DisplayName /></SourceInformation>");
            // Indents the finished document, while the additions below stay compact. New elements
            // must go directly against the neighbouring tag, and the blanks around a deleted
            // element must remain, because ingenuo() does both.
            const QString texto = indentar(QStringLiteral("<?xml version=\"1.0\"?><SetupFile><Setup>") + corpo
                                               + QStringLiteral("</Setup></SetupFile>"),
                                           r);
            Emenda e;
            e.clientes = QStringLiteral("<Client StringGuid=\"nc\" />");
            e.talhoes = QStringLiteral("<Field StringGuid=\"nt\"><Farm>nf</Farm></Field>");
            if (sorte(2))
                e.trilhas = QStringLiteral("<ABLine StringGuid=\"nl\"></ABLine>");
            e.limites = QStringLiteral("<OperationalBoundary StringGuid=\"nb\"></OperationalBoundary>");
            // Picks an index from 0 to 2 while the document has zero to three boundaries, so the
            // identifier is sometimes absent. The same holds for the lines.
            e.limitesApagar << QStringLiteral("b-%1").arg(sorte(3));
            e.linhasApagar << QStringLiteral("l-%1").arg(sorte(3));
            QString erro;
            const QString nosso = emendarMasterData(texto, e, &erro);
            ASSERT_FALSE(nosso.isEmpty()) << erro.toStdString() << "\n" << texto.toStdString();
            // Compared as std::string so that a mismatch is printed as readable text.
            ASSERT_EQ(nosso.toStdString(), ingenuo(texto, e).toStdString());
        }
    }
}

// Coordinates that are not finite and excessive nesting both refuse the whole export, with no
// files returned.
TEST(JdEscritor, RecusaOQueNaoSeGrava)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    Talhao base = plot(QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("T-07"));
    base.exteriores = {quadrado(-51, -23, 0.01)};
    // Copies the valid plot and applies one change, so each case differs from `base` in a single
    // respect.
    const auto com = [&](auto mudar) {
        Talhao t = base;
        mudar(t);
        return t;
    };
    // In each case at least one vertex of the damaged geometry is still valid: the square with an
    // infinite side, for example, has a finite first corner. Checking the first vertex alone would
    // let them through.
    const struct {
        const char* caso;
        Talhao talhao;
    } casos[] = {
        {"NaN no limite", com([&](Talhao& t) { t.exteriores[0][2].setX(nan); })},
        {"infinito num buraco", com([&](Talhao& t) { t.interiores = {quadrado(-50.999, -22.999, inf)}; })},
        {"NaN numa curva", com([&](Talhao& t) { t.linhas = {Linha{QStringLiteral("c"), {}, false, {{{-51, -23}, {nan, -23}}}}}; })},
        {"infinito numa linha AB", com([&](Talhao& t) { t.linhas = {Linha{QStringLiteral("ab"), {}, true, {{{-51, -23}, {-51, -inf}}}}}; })},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QString erro;
        // A valid plot goes along with the bad one. Nothing is returned for either, and the
        // message names just "T-07".
        EXPECT_TRUE(escreverGen4({tabela()[1], c.talhao}, {}, nullptr, &erro).empty());
        EXPECT_EQ(erro, QStringLiteral("Vértice que não é um número finito (NaN ou infinito) no(s) talhão(ões) \"T-07\"; "
                                       "nada foi gravado."));
    }

    // Nesting: as deep as a file may be, and a million levels, refused at once.
    const auto aninhado = [](int niveis) {
        return masterData(cliente("c1", "C") + QByteArray("<a>").repeated(niveis) + QByteArray("</a>").repeated(niveis));
    };
    QString erro;
    // The nested elements sit inside SetupFile and Setup, so 9990 levels reach a depth of 9992,
    // below the limit of 10,000 given in the message.
    EXPECT_FALSE(escreverGen4({base}, aninhado(9990), nullptr, &erro).empty()) << erro.toStdString();
    EXPECT_TRUE(escreverGen4({base}, aninhado(1000000), nullptr, &erro).empty());
    EXPECT_EQ(erro, QStringLiteral("O MasterData.xml do pendrive aninha elementos em mais de 10.000 níveis; nada foi gravado."));
}
