// The Gen4 and GS3 2630 readers on small exports built in code, hostile inputs included.
#include "john_deere/JohnDeereGen4.h"

#include "JohnDeereApoio.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using namespace JohnDeereGen4;
using namespace JdApoio;

namespace {

// Linear search by exact id. The pointer looks into r.talhoes, so it is valid only while that
// Leitura lives, and it is nullptr when the field was not read, which a test uses to prove that a
// field was left out.
const Talhao* achar(const Leitura& r, const QString& id)
{
    for (const Talhao& t : r.talhoes)
        if (t.id == id)
            return &t;
    return nullptr;
}

// A minimal chain of records: client c1, farm f1 that cites c1, and field t1 that cites f1. Tests
// append their own records after it and cite "t1" or "f1", so changing these ids breaks the
// lookups and names expected below.
QByteArray basico()
{
    return cliente("c1", "Cliente A") + fazenda("f1", "Boa Vista", "c1") + talhao("t1", "Talhão 1", "f1");
}

} // namespace

TEST(JdGen4, LeTalhoesLimitesELinhas)
{
    // buraco1 and buraco2 lie inside ext and apart from each other, so the same rings can serve as
    // holes of one polygon and, for buraco1, as the lone ring of a second file.
    const Anel ext = quadrado(-51, -23, 0.01), buraco1 = quadrado(-50.995, -22.995, 0.001),
               buraco2 = quadrado(-50.993, -22.993, 0.001);
    // The records are out of order on purpose: farm f2 cites client c2 before c2 is declared, so
    // links can be resolved only once all records are known. Field t2 cites the undeclared farm
    // f9, boundary b2 spells its file in another case than the file list, line ab2 has no BPoint,
    // and boundary b9 cites a field that does not exist.
    const QByteArray xml = masterData(
        basico() + talhao("t2", "T-2", "f9") + fazenda("f2", "Sítio", "c2") + cliente("c2", "Outro")
        + talhao("t3", "Z", "f2") + limite("b1", "Externo", "t1", "Boundary1.gjson")
        + limite("b2", "Sede", "t1", "boundary2.GJSON") + limite("b3", "Nada", "t1", "vazio.gjson")
        + curva("k1", "Curva", "t1", "curva.gjson") + curva("k2", "Curta", "t1", "curta.gjson")
        + linhaAB("ab1", "AB 1", "t1", {-51, -23}, {-50.99, -23}) + "<ABLine StringGuid=\"ab2\" TaggedEntity=\"t1\"><APoint Latitude=\"1\" Longitude=\"2\"/></ABLine>"
        + limite("b9", "Alheio", "tX", "Boundary1.gjson"));
    // What each file should yield: vazio.gjson has a ring with two distinct points, too few for an
    // area. curva.gjson has three parts, of which the single point (5, 5) cannot form a line.
    // curta.gjson has one point in all. Boundary2.gjson is built with its flag set to true, and
    // its lone ring is expected among the interiors.
    const Arquivos arquivos = {
        {QStringLiteral("Gen4/MASTERDATA.XML"), xml},
        {QStringLiteral("Gen4/SpatialFiles/Boundary1.gjson"), geojsonLimite({{ext, buraco1, buraco2}})},
        {QStringLiteral("Gen4/SpatialFiles/Boundary2.gjson"), geojsonLimite({{buraco1}}, {true})},
        {QStringLiteral("Gen4/SpatialFiles/vazio.gjson"), "{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[1,1],[0,0]]]}"},
        {QStringLiteral("Gen4/SpatialFiles/curva.gjson"), geojsonCurva({{{0, 0}, {1, 1}, {0, 0}}, {{5, 5}}, {{2, 2}, {3, 3}}})},
        {QStringLiteral("Gen4/SpatialFiles/curta.gjson"), "{\"type\":\"LineString\",\"coordinates\":[[1,2]]}"},
    };
    const Leitura r = ler(arquivos);
    ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_EQ(r.monitor, QStringLiteral("Gen4"));
    EXPECT_TRUE(r.avisos.isEmpty());
    // The size is asserted, not merely expected, because the lines below index the vector up to 2
    // and would read outside it with fewer fields.
    ASSERT_EQ(r.talhoes.size(), 3u);
    // Unknown farm (empty client) first, then client A, then "Outro".
    EXPECT_EQ(r.talhoes[0].id, QStringLiteral("t2"));
    // The farm id is kept even though no Farm record declares it; the farm name and the client id,
    // which would have come from that record, stay empty.
    EXPECT_EQ(r.talhoes[0].fazendaId, QStringLiteral("f9"));
    EXPECT_TRUE(r.talhoes[0].fazenda.isEmpty() && r.talhoes[0].clienteId.isEmpty());
    EXPECT_EQ(r.talhoes[2].cliente, QStringLiteral("Outro"));
    EXPECT_EQ(r.talhoes[2].fazenda, QStringLiteral("Sítio"));
    // Two Client records are declared yet three clients are counted: c1, c2 and the blank one of
    // t2. The farms are f1, f2 and the undeclared f9, so the counts follow the fields and not the
    // declarations.
    EXPECT_EQ(r.nClientes, 3);
    EXPECT_EQ(r.nFazendas, 3);

    const Talhao& t = r.talhoes[1];
    EXPECT_EQ(t.nome, QStringLiteral("Talhão 1"));
    // "Nada" is absent although its file exists, because a boundary that gives no ring adds no
    // name. The names and limiteIds run in parallel, so an entry missing from one has to be
    // missing from the other.
    EXPECT_EQ(t.limites, QStringList({QStringLiteral("Externo"), QStringLiteral("Sede")}));
    EXPECT_EQ(t.limiteIds, QStringList({QStringLiteral("b1"), QStringLiteral("b2")}));
    ASSERT_EQ(t.exteriores.size(), 1u);
    EXPECT_EQ(t.exteriores[0], ext); // the closing point was dropped
    // Two holes come from Boundary1.gjson and the third interior is the flagged ring of
    // Boundary2.gjson, which is why the exteriors stay at one.
    EXPECT_EQ(t.interiores.size(), 3u);
    // Curve k1 and line ab1 remain. k2 has a single point and ab2 lacks its second end, so neither
    // can give a segment.
    ASSERT_EQ(t.linhas.size(), 2u);
    EXPECT_FALSE(t.linhas[0].ab);
    EXPECT_EQ(t.linhas[0].partes.size(), 2u);
    // The first part was written as (0,0), (1,1), (0,0); its last point repeats the first and is
    // dropped for a curve just as for a ring.
    EXPECT_EQ(t.linhas[0].partes[0], Anel({{0, 0}, {1, 1}}));
    EXPECT_TRUE(t.linhas[1].ab);
    EXPECT_EQ(t.linhas[1].partes[0], Anel({{-51, -23}, {-50.99, -23}}));
}

// Two MasterData.xml files are read as one set of records, next to a GS3 file that should cause no
// more than a notice. The test also fixes the count of cited files that were not found.
TEST(JdGen4, ArquivadosFaltantesEDuasPastas)
{
    // Only the exact text "true" archives a field: t3 with "True" stays. The Client without an id
    // has nothing that could be cited and is passed over. Boundaries b1 to b3 name absent files
    // and curve k1 has an empty file name; these make the 4 of the notice, while b4 finds
    // comum.gjson.
    const QByteArray xml1 = masterData(
        basico() + talhao("t2", "Arquivado", "f1", " Archived=\"true\"") + talhao("t3", "Maiúsculo", "f1", " Archived=\"True\"")
        + "<Client Name=\"sem guid\"/>" + limite("b1", "L", "t1", "a.gjson") + limite("b2", "L", "t1", "b.gjson")
        + limite("b3", "L", "t1", "c.gjson") + curva("k1", "C", "t1", "") + limite("b4", "L", "t1", "comum.gjson"));
    // Field t9 cites farm f1, declared only in the other document, so its farm name shows that the
    // two documents share their records.
    const QByteArray xml2 = masterData(talhao("t9", "Segundo", "f1") + limite("b5", "L", "t9", "comum.gjson"));
    // The order of this list matters: both folders hold a comum.gjson, and the one listed last,
    // from folder B, is the one that counts. Swapping the folders would change the corner expected
    // for t1 from (5, 5) to (0, 0).
    const Arquivos arquivos = {
        {QStringLiteral("A/Gen4/MasterData.xml"), xml1},
        {QStringLiteral("A/Gen4/SpatialFiles/comum.gjson"), geojsonLimite({{quadrado(0, 0, 1)}})},
        {QStringLiteral("B/Gen4/MasterData.xml"), xml2},
        {QStringLiteral("B/Gen4/SpatialFiles/comum.gjson"), geojsonLimite({{quadrado(5, 5, 1)}})},
        {QStringLiteral("GS3_2630/RCD/EIC/setup.fds"), "x"},
    };
    const Leitura r = ler(arquivos);
    ASSERT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(r.avisos, QStringList({QStringLiteral("A exportação também tem a pasta do GS3 2630; foram lidos os dados do Gen4."),
                                     QStringLiteral("4 arquivo(s) citado(s) no MasterData.xml não está(ão) na pasta SpatialFiles.")}));
    // The three fields are t1, t3 and t9; t2 is archived.
    EXPECT_EQ(r.talhoes.size(), 3u);
    EXPECT_EQ(achar(r, QStringLiteral("t2")), nullptr);
    ASSERT_NE(achar(r, QStringLiteral("t3")), nullptr);
    // The later file of a shared name wins for both documents.
    EXPECT_EQ(achar(r, QStringLiteral("t1"))->exteriores[0][0], QPointF(5, 5));
    EXPECT_EQ(achar(r, QStringLiteral("t9"))->fazenda, QStringLiteral("Boa Vista"));
}

TEST(JdGen4, DocumentoQuebradoEErros)
{
    QByteArray xml = masterData(basico() + talhao("t2", "Dois", "f1") + talhao("t3", "Tres", "f1"));
    // Cuts the document a few bytes after the id of t3, so it ends inside that record. Fields t1
    // and t2 are complete by then and must survive.
    xml.truncate(xml.indexOf("t3") + 8);
    // The file name stands alone, without a Gen4 folder. A document that breaks off after usable
    // fields gives a notice, while erro stays empty.
    const Leitura r = ler({{QStringLiteral("MasterData.xml"), xml}});
    ASSERT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(r.talhoes.size(), 2u);
    ASSERT_EQ(r.avisos.size(), 1);
    EXPECT_TRUE(r.avisos[0].startsWith(QStringLiteral("MasterData.xml com erro: "))) << r.avisos[0].toStdString();
    EXPECT_TRUE(r.avisos[0].endsWith(QStringLiteral("(linha 1)")));

    // The lower-case name is still found as a MasterData.xml. With no field in it the result is an
    // error, but the monitor is set, since the format was recognised before the fields were
    // missed.
    const Leitura vazio = ler({{QStringLiteral("x/masterdata.xml"), masterData(cliente("c", "C"))}});
    EXPECT_EQ(vazio.erro, QStringLiteral("O MasterData.xml não tem talhões (Field)."));
    EXPECT_EQ(vazio.monitor, QStringLiteral("Gen4"));

    // With no known file the monitor stays empty. The check uses the start of the message, so the
    // text after the blank line is free to change.
    const Leitura nada = ler({{QStringLiteral("a.txt"), "x"}});
    EXPECT_TRUE(nada.erro.startsWith(QStringLiteral("Não há MasterData.xml (Gen4) nem SpatialCatalog/.fdShape (GS3 2630) na exportação.\n\n")));
    EXPECT_TRUE(nada.monitor.isEmpty());
}

// Each entity is ten copies of the one before: a has 10 characters, b 100, c 1,000, and k reaches
// 10^11. A reader that expanded k in full would exhaust time and memory, so both readers must give
// up early on a document of a few hundred bytes.
TEST(JdGen4, EntidadesQueExpandemSemFimTerminamLogo)
{
    QByteArray bomba = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    // Declares b to k in turn, each as ten references to the letter before it, so the depth is ten
    // levels above a.
    for (char c = 'b'; c <= 'k'; ++c) {
        const char ant = char(c - 1);
        bomba += QByteArray("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i)
            bomba += QByteArray("&") + ant + ";";
        bomba += "\">";
    }
    bomba += "]><SetupFile><Setup><Field StringGuid=\"t1\" Name=\"&k;\"><Farm>f</Farm></Field></Setup></SetupFile>";
    QElapsedTimer relogio;
    relogio.start();
    const Leitura r = ler({{QStringLiteral("MasterData.xml"), bomba}});
    EXPECT_LT(relogio.elapsed(), 3000);
    // Either channel may report the stop: an error when no field is left, or a notice when
    // something was still read. Silence in both is the failure.
    EXPECT_FALSE(r.erro.isEmpty() && r.avisos.isEmpty());

    QByteArray cat = bomba;
    // The text to replace has to match the body appended above byte for byte. QByteArray::replace
    // leaves the array as it is when nothing matches, and the GS3 reader would then receive the
    // Gen4 body.
    cat.replace("<SetupFile><Setup><Field StringGuid=\"t1\" Name=\"&k;\"><Farm>f</Farm></Field></Setup></SetupFile>",
                "<ImportExport><Field erid=\"1\" name=\"&k;\"/></ImportExport>");
    relogio.restart();
    const Leitura g = ler({{QStringLiteral("x.SpatialCatalog"), cat}});
    EXPECT_LT(relogio.elapsed(), 3000);
    // The display is known from the file name, so it is reported whichever way the reading of the
    // catalog ends.
    EXPECT_EQ(g.monitor, QStringLiteral("GS3 2630"));
}

// ---- GS3 2630 ----

TEST(JdGs3, FdShapeTamanhosMalFeitos)
{
    // Despite its name, tri holds the four corners of a square, which take 4 × 20 = 80 bytes in
    // the file. The bad point counts below are chosen against that size.
    const std::vector<PontoFd> tri = pontosFd(quadrado(-51, -23, 0.01));
    // Reads one boundary from the given bytes and returns how many rings came out. The value 99
    // marks a lost field, so it cannot be confused with 0, a field whose boundary gave nothing.
    // The catalog cites "g" and the file is g.FDSHAPE, so the extension is added and its case
    // ignored.
    const auto lerLimiteDe = [](const QByteArray& fd) {
        const QByteArray cat = catalogo("<Field erid=\"t\" name=\"T\"/><SpatialItems eridFieldRef=\"t\">"
                                        "<Boundary erid=\"b\" fileName=\"g\"/></SpatialItems>");
        const Leitura r = lerGs3({{QStringLiteral("d/x.SpatialCatalog"), cat}, {QStringLiteral("d/g.FDSHAPE"), fd}});
        return r.talhoes.empty() ? size_t(99) : r.talhoes[0].exteriores.size() + r.talhoes[0].interiores.size();
    };
    const QByteArray bom = fdShape({tri, tri});
    EXPECT_EQ(lerLimiteDe(bom), 2u);
    // A declared count of 3 with two parts present still yields both parts. A count of 0, or one
    // as large as 100001, yields none.
    EXPECT_EQ(lerLimiteDe(fdShape({tri, tri}, 3)), 2u);
    EXPECT_EQ(lerLimiteDe(fdShape({tri}, 0)), 0u);
    EXPECT_EQ(lerLimiteDe(fdShape({tri}, 100001)), 0u);
    // 47 bytes is one short of the 48-byte header. Cutting just the last byte of the file spoils
    // the second ring alone, so the first one stays.
    EXPECT_EQ(lerLimiteDe(bom.left(47)), 0u);
    EXPECT_EQ(lerLimiteDe(bom.left(bom.size() - 1)), 1u);

    // Huge point counts: read as negative, or large enough that count × 20 overflows 64 bits.
    const qint64 enormes[] = {-1, qint64(0x7fffffffffffffff), qint64(0x0ccccccccccccccd), qint64(1) << 62, 5};
    // Traced in 64 bits: 0x0ccccccccccccccd × 20 is 2^64 + 4 and wraps to 4, and 2^62 × 20 wraps
    // to 0, so a check made on the product would let both through. The plain 5 asks for 100 bytes
    // where 80 remain.
    for (qint64 n : enormes) {
        QByteArray b = fdShape({tri});
        const qint64 v = qToLittleEndian(n);
        // The point count of the first piece sits after the 48-byte header and the 8-byte piece
        // count. memcpy writes it without needing an aligned address.
        std::memcpy(b.data() + 48 + 8, &v, 8);
        EXPECT_EQ(lerLimiteDe(b), 0u) << n;
    }
}

TEST(JdGs3, CatalogoLimitesTrilhasEChaves)
{
    // dentro lies inside fora, and longe lies far from both. In the file longe comes between the
    // two, so a ring becomes a hole by lying inside another and not by following it.
    const Anel fora = quadrado(-51, -23, 0.01), dentro = quadrado(-50.995, -22.995, 0.002),
               longe = quadrado(-40, -10, 0.001);
    Anel fechado = quadrado(-45, -10, 0.001);
    fechado.push_back(fechado.front());
    // Ids are compared without their braces, and "{T3" with one brace missing still reads as T3.
    // B1 takes its name from two NameIDPair entries, B2 has none and gets the default, B3 cites a
    // file found only in another folder, and A2 has no BPoint. The boundary "solto" sits outside
    // any SpatialItems and belongs to no field.
    const QByteArray cat = catalogo(
        "<Client erid=\"{C1}\" name=\"Cliente\"/><Farm erid=\"{F1}\" name=\"Fazenda\" clientRef=\"{C1}\"/>"
        "<Field erid=\"{T2}\" name=\"Beta\" farmRef=\"{F1}\"/><Field erid=\"{T1}\" name=\"Alfa\" farmRef=\"{F1}\"/>"
        "<Field erid=\"{T3\" name=\"Alfa\" farmRef=\"{F1}\"/>"
        "<Boundary erid=\"solto\" fileName=\"lim\"/>"
        "<SpatialItems eridFieldRef=\"{T1}\">"
        "<Boundary erid=\"{B1}\" fileName=\"LIM\"><NameIDPair Name=\"Norte\"/><NameIDPair Name=\"Sul\"/></Boundary>"
        "<Boundary erid=\"{B2}\" fileName=\"fechado\"/>"
        "<Boundary erid=\"{B3}\" fileName=\"naoexiste\"/>"
        "<CurvedTrackLine erid=\"{K1}\" name=\"Curva\" fileName=\"trilha\"><vrReferenceLatitude value=\"-20\"/>"
        "<vrReferenceLongitude value=\"-50\"/></CurvedTrackLine>"
        "<ABLine erid=\"{A1}\" name=\"AB\"><APoint longitude=\"-51\" latitude=\"-23\"/><BPoint longitude=\"-50.9\" latitude=\"-23\"/></ABLine>"
        "<ABLine erid=\"{A2}\" name=\"semB\"><APoint longitude=\"-51\" latitude=\"-23\"/></ABLine>"
        "</SpatialItems>");
    // Cites the boundary {B1} again, for the other field and from a second catalog, to check that
    // an item already handled is not attached twice.
    const QByteArray cat2 = catalogo("<SpatialItems eridFieldRef=\"{T2}\"><Boundary erid=\"{B1}\" fileName=\"lim\"/></SpatialItems>");
    // Points are offsets from the track's reference, and the third value can mark a break. The
    // trace is: the repeated first point collapses, giving a part of 2 points; 999.9 breaks;
    // 0.003, 0.004 and 0.005 form a part of 3, as 999.3 is an ordinary value; 1000 breaks; and
    // 0.007 is left alone.
    const std::vector<PontoFd> trilha = {{0.001, -0.002, 0}, {0.001, -0.002, 0}, {0.002, -0.002, 0}, {0, 0, 999.9f},
                                         {0.003, 0, 0},      {0.004, 0, 0},       {0.005, 0, 999.3f}, {0.006, 0, 1000.f},
                                         {0.007, 0, 0}};
    const Arquivos arquivos = {
        {QStringLiteral("GS3/a.SpatialCatalog"), cat},
        {QStringLiteral("GS3/b.spatialcatalog"), cat2},
        {QStringLiteral("GS3/lim.fdShape"), fdShape({pontosFd(fora), pontosFd(longe), pontosFd(dentro)})},
        {QStringLiteral("GS3/fechado.fdshape"), fdShape({pontosFd(fechado)})},
        {QStringLiteral("GS3/trilha.fdShape"), fdShape({trilha})},
        {QStringLiteral("outra/naoexiste.fdShape"), fdShape({pontosFd(fora)})},
    };
    EXPECT_TRUE(pareceGs3(arquivos));
    const Leitura r = ler(arquivos);
    ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_EQ(r.monitor, QStringLiteral("GS3 2630"));
    EXPECT_EQ(r.avisos, QStringList({QStringLiteral("1 arquivo(s) .fdShape citado(s) nos catálogos não está(ão) na pasta.")}));
    ASSERT_EQ(r.talhoes.size(), 3u);
    EXPECT_EQ(r.nClientes, 1);
    EXPECT_EQ(r.nFazendas, 1);
    // Alfa ({T1}) then Alfa ({T3}, erid order) then Beta.
    const Talhao& a = r.talhoes[0];
    EXPECT_EQ(a.id, QStringLiteral("T1"));
    EXPECT_EQ(r.talhoes[1].id, QStringLiteral("T3"));
    EXPECT_EQ(a.clienteId, QStringLiteral("C1"));
    EXPECT_EQ(a.fazendaId, QStringLiteral("F1"));
    EXPECT_EQ(a.cliente, QStringLiteral("Cliente"));
    EXPECT_EQ(a.limites, QStringList({QStringLiteral("Norte, Sul"), QStringLiteral("LIMITE")}));
    EXPECT_EQ(a.limiteIds, QStringList({QStringLiteral("B1"), QStringLiteral("B2")}));
    ASSERT_EQ(a.exteriores.size(), 3u);
    EXPECT_EQ(a.interiores.size(), 1u);
    EXPECT_EQ(a.interiores[0], dentro);
    EXPECT_EQ(a.exteriores[2].size(), 4u); // the repeated closing point is dropped
    ASSERT_EQ(a.linhas.size(), 2u);
    const Linha& k = a.linhas[0];
    EXPECT_EQ(k.id, QStringLiteral("K1"));
    ASSERT_EQ(k.partes.size(), 2u);
    EXPECT_EQ(k.partes[0].size(), 2u);
    // The reference is longitude -50 and latitude -20, so the offset (0.001, -0.002) becomes
    // (-49.999, -20.002).
    EXPECT_NEAR(k.partes[0][0].x(), -49.999, 1e-12);
    EXPECT_NEAR(k.partes[0][0].y(), -20.002, 1e-12);
    EXPECT_EQ(k.partes[1].size(), 3u); // 999.3 does not break, 1000 does, the single point after it is dropped
    EXPECT_TRUE(a.linhas[1].ab);
    EXPECT_EQ(a.linhas[1].id, QStringLiteral("A1"));
    // {B1} was handled in the first catalog: not attached again to Beta.
    EXPECT_TRUE(r.talhoes[2].exteriores.empty());
}

TEST(JdGs3, SoSetupFdsNaoTemTalhoes)
{
    // SETUP.FDS is enough to recognise the display, in whatever case it is written, but it carries
    // no fields, so the result names the monitor and also reports an error.
    const Arquivos so = {{QStringLiteral("GS3_2630/RCD/EIC/SETUP.FDS"), "x"}};
    EXPECT_TRUE(pareceGs3(so));
    EXPECT_FALSE(pareceGs3({}));
    const Leitura r = ler(so);
    EXPECT_EQ(r.erro, QStringLiteral("A exportação do GS3 2630 não tem talhões (ImportExport.SpatialCatalog)."));
    EXPECT_EQ(r.monitor, QStringLiteral("GS3 2630"));
}

namespace {

// A catalog of one field "t" whose spatial items are given, with the reference point of its tracks.
QByteArray catalogoDoTalhao(const QByteArray& itens)
{
    return catalogo("<Field erid=\"t\" name=\"T\"/><SpatialItems eridFieldRef=\"t\">" + itens + "</SpatialItems>");
}

// A straight run of n points at longitude offset x, 0.001 apart in latitude. The third value is 0,
// so the run holds no break of its own.
std::vector<PontoFd> segmento(double x, int n)
{
    std::vector<PontoFd> r;
    for (int i = 0; i < n; ++i)
        r.push_back({x, 0.001 * i, 0.f});
    return r;
}

} // namespace

TEST(JdGs3, PartesEmVariasPecas)
{
    // A curved guidance file as the display writes it: 3 parts of 5, 4 and 4 pieces; each piece ends the
    // track's piece, and a break value inside a piece still splits it.
    std::vector<std::vector<std::vector<PontoFd>>> partes(3);
    // k runs on across the parts, so each of the 13 pieces has its own x of 0.01 × k, and a piece
    // that is lost or out of order shows in the expected points.
    int k = 0;
    for (size_t p = 0; p < partes.size(); ++p)
        for (int j = 0; j < (p == 0 ? 5 : 4); ++j)
            partes[p].push_back(segmento(0.01 * k++, 3));
    // Piece 12 becomes two points, a break, and two more points, which gives 13 + 1 = 14 parts in
    // the result. The insertion comes before the append and splits the piece after its second
    // point.
    partes[2][3].insert(partes[2][3].begin() + 2, {0, 0, 999.9f});
    partes[2][3].push_back({0.5, 0.5, 0.f});
    // A boundary part of two pieces: the field's outline and a hole inside it.
    const std::vector<std::vector<std::vector<PontoFd>>> limite = {
        {pontosFd(quadrado(-51, -23, 0.01)), pontosFd(quadrado(-50.995, -22.995, 0.002))},
        {pontosFd(quadrado(-40, -10, 0.001))}};
    const QByteArray cat = catalogoDoTalhao("<CurvedTrackLine erid=\"k\" fileName=\"trilha\"/><Boundary erid=\"b\" fileName=\"lim\"/>");
    const Leitura r = lerGs3({{QStringLiteral("d/x.SpatialCatalog"), cat},
                              {QStringLiteral("d/trilha.fdShape"), fdShapeEmPecas(partes)},
                              {QStringLiteral("d/lim.fdShape"), fdShapeEmPecas(limite)}});
    ASSERT_EQ(r.talhoes.size(), 1u);
    const Talhao& t = r.talhoes[0];
    ASSERT_EQ(t.linhas.size(), 1u);
    const Aneis& p = t.linhas[0].partes;
    // The catalog gives no reference point for this track, so it counts as (0, 0) and the offsets
    // come back unchanged.
    ASSERT_EQ(p.size(), 14u);
    EXPECT_EQ(p[0], Anel({{0, 0}, {0, 0.001}, {0, 0.002}}));
    EXPECT_EQ(p[4].front(), QPointF(0.04, 0));
    EXPECT_EQ(p[12], Anel({{0.12, 0}, {0.12, 0.001}}));
    EXPECT_EQ(p[13], Anel({{0.12, 0.002}, {0.5, 0.5}}));
    ASSERT_EQ(t.exteriores.size(), 2u);
    ASSERT_EQ(t.interiores.size(), 1u);
    EXPECT_EQ(t.interiores[0], quadrado(-50.995, -22.995, 0.002));

    // Counts that the bytes left cannot hold stop the reading; the pieces read before stay.
    const auto pecasLidas = [&](qint64 posicao, qint64 valor) {
        QByteArray b = fdShapeEmPecas(partes);
        const qint64 v = qToLittleEndian(valor);
        std::memcpy(b.data() + posicao, &v, 8);
        const Leitura x = lerGs3({{QStringLiteral("d/x.SpatialCatalog"), cat}, {QStringLiteral("d/trilha.fdShape"), b}});
        return x.talhoes[0].linhas.empty() ? size_t(0) : x.talhoes[0].linhas[0].partes.size();
    };
    // The header takes 48 bytes, the piece count 8, and each of the five pieces 8 for its point
    // count plus 3 × 20 for its points: 48 + 8 + 5 × 68 = 396. The second part's piece count is
    // there, and its first point count 8 bytes later.
    const qint64 parte1 = 48 + 8 + 5 * (8 + 3 * 20);
    struct Caso {
        qint64 posicao, valor;
        size_t pecas;
    };
    const Caso casos[] = {
        {48, 0, 0},                          // no piece in the first part: the next bytes are not a part
        {48, -1, 0},
        {48, qint64(1) << 60, 0},            // a piece count beyond the file
        {parte1, 4000, 5},                   // the second part claims more pieces than its bytes
        {parte1, 0x7fffffffffffffff, 5},
        {parte1 + 8, 1000, 5},               // a point count beyond the file
        {parte1 + 8, qint64(0x0ccccccccccccccd), 5},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(pecasLidas(c.posicao, c.valor), c.pecas) << c.posicao << " " << c.valor;
}

TEST(JdLeitura, NumerosNaoFinitos)
{
    // AB points and reference coordinates that are not finite numbers read as 0.
    for (const char* texto : {"NaN", "nan", "inf", "-inf", "1e309", "-1e309"}) {
        const QByteArray v(texto);
        // The bad text stands in the latitude of A and in the longitude of B, so each point keeps
        // one good coordinate. That gives (-51, 0) and (0, -23). The text 1e309 is a well-formed
        // number but exceeds what a double can hold.
        const QByteArray xml = masterData(basico() + "<ABLine StringGuid=\"a\" Name=\"AB\" TaggedEntity=\"t1\"><APoint Latitude=\"" + v
                                          + "\" Longitude=\"-51\"/><BPoint Latitude=\"-23\" Longitude=\"" + v + "\"/></ABLine>");
        const Leitura g = ler({{QStringLiteral("MasterData.xml"), xml}});
        ASSERT_EQ(g.talhoes.size(), 1u);
        ASSERT_EQ(g.talhoes[0].linhas.size(), 1u) << texto;
        EXPECT_EQ(g.talhoes[0].linhas[0].partes[0], Anel({{-51, 0}, {0, -23}})) << texto;

        // Here the bad text is in the other coordinate of each end, and in both reference values
        // of the track. With the reference read as 0, the track's points equal their offsets.
        const QByteArray cat = catalogoDoTalhao("<ABLine erid=\"a\"><APoint longitude=\"" + v + "\" latitude=\"-23\"/><BPoint longitude=\"-51\" latitude=\""
                                                + v + "\"/></ABLine><CurvedTrackLine erid=\"k\" fileName=\"h\"><vrReferenceLatitude value=\"" + v
                                                + "\"/><vrReferenceLongitude value=\"" + v + "\"/></CurvedTrackLine>");
        const Leitura s = lerGs3({{QStringLiteral("d/x.SpatialCatalog"), cat}, {QStringLiteral("d/h.fdShape"), fdShape({segmento(1, 2)})}});
        ASSERT_EQ(s.talhoes[0].linhas.size(), 2u) << texto;
        EXPECT_EQ(s.talhoes[0].linhas[0].partes[0], Anel({{0, -23}, {-51, 0}})) << texto;
        EXPECT_EQ(s.talhoes[0].linhas[1].partes[0], Anel({{1, 0}, {1, 0.001}})) << texto;
        // A catalog value replaced by 0 raises no notice, unlike the geometry points below, which
        // are dropped and counted.
        EXPECT_TRUE(s.avisos.isEmpty());
    }

    // Geometry points that are not finite are dropped and counted.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Two bad points join the ring's four and one joins the track's three, so the notice counts 3.
    // The break value with a NaN longitude is not a point and is left out of the count.
    std::vector<PontoFd> anel = pontosFd(quadrado(-51, -23, 0.01));
    anel.insert(anel.begin() + 1, {nan, -23, 0.f});
    anel.push_back({-51, inf, 0.f});
    std::vector<PontoFd> trilha = segmento(0, 3);
    trilha.insert(trilha.begin() + 1, {-inf, 0, 0.f});
    trilha.push_back({nan, 0, 999.9f}); // a break keeps its meaning whatever its point
    const QByteArray cat = catalogoDoTalhao("<Boundary erid=\"b\" fileName=\"lim\"/><CurvedTrackLine erid=\"k\" fileName=\"h\"/>");
    const Leitura r = lerGs3({{QStringLiteral("d/x.SpatialCatalog"), cat},
                              {QStringLiteral("d/lim.fdShape"), fdShape({anel})},
                              {QStringLiteral("d/h.fdShape"), fdShape({trilha})}});
    ASSERT_EQ(r.talhoes[0].exteriores.size(), 1u);
    EXPECT_EQ(r.talhoes[0].exteriores[0], quadrado(-51, -23, 0.01));
    ASSERT_EQ(r.talhoes[0].linhas.size(), 1u);
    // Dropping the point does not split the track: the three good points stay in one part.
    EXPECT_EQ(r.talhoes[0].linhas[0].partes[0].size(), 3u);
    EXPECT_EQ(r.avisos, QStringList({QStringLiteral("3 ponto(s) de geometria com coordenada não finita (NaN ou infinito) "
                                                    "ficaram de fora.")}));
}

TEST(JdGs3, LinhasDeTipoNaoLidoSaoAvisadas)
{
    // Lines g1 and g2 are of readable types but sit outside any field, so they are counted as left
    // out. The boundary g3 sits there too and is not counted, since the notice is about guidance
    // lines.
    const QByteArray global = catalogo("<Guidance><ABLine erid=\"g1\" name=\"Solta\"><APoint longitude=\"-51\" latitude=\"-23\"/>"
                                       "<BPoint longitude=\"-50\" latitude=\"-23\"/></ABLine><CurvedTrackLine erid=\"g2\" fileName=\"h\"/>"
                                       "<Boundary erid=\"g3\" fileName=\"h\"/></Guidance>");
    const QByteArray cat = catalogoDoTalhao("<ABCurve erid=\"c1\"/><CircleTrack erid=\"c2\"><Center/></CircleTrack>"
                                            "<ABLine erid=\"a\"><APoint longitude=\"-51\" latitude=\"-23\"/><BPoint longitude=\"-50\" latitude=\"-23\"/></ABLine>");
    // The count of 4 is g1, g2, c1 and c2. The third catalog repeats c1, which must not raise it
    // to 5.
    const Leitura r = lerGs3({{QStringLiteral("d/Global.SpatialCatalog"), global},
                              {QStringLiteral("d/ImportExport.SpatialCatalog"), cat},
                              {QStringLiteral("d/Outra.SpatialCatalog"), catalogo("<ABCurve erid=\"c1\"/>")},
                              {QStringLiteral("d/h.fdShape"), fdShape({segmento(1, 2)})}});
    ASSERT_EQ(r.talhoes.size(), 1u);
    EXPECT_EQ(r.talhoes[0].linhas.size(), 1u);
    EXPECT_EQ(r.avisos, QStringList({QStringLiteral("4 linha(s) de direção de tipo não lido (ABCurve, CircleTrack ou fora de um "
                                                    "talhão) ficaram de fora.")}));
}

TEST(JdLeitura, PontosLimitadosPeloTamanhoDaExportacao)
{
    // Thousands of boundary records citing one 1,000-point file: the points kept would grow with the
    // references, not with the bytes of the export.
    Anel circulo;
    // 1,000 steps of 0.00628 radian reach just short of a full turn, so the last point does not
    // repeat the first and all 1,000 points count.
    for (int i = 0; i < 1000; ++i)
        circulo.emplace_back(-51 + 0.01 * std::cos(i * 0.00628), -23 + 0.01 * std::sin(i * 0.00628));
    QByteArray registros = basico();
    // 3,000 citations of 1,000 points would make 3,000,000 points, three times the limit, from a
    // single small geometry file.
    for (int i = 0; i < 3000; ++i)
        registros += limite("b" + QByteArray::number(i), "L", "t1", "comum.gjson");
    const QByteArray geo = geojsonLimite({{circulo}});
    const Leitura g = ler({{QStringLiteral("MasterData.xml"), masterData(registros)}, {QStringLiteral("comum.gjson"), geo}});
    // Passing the limit is an error with an empty list, not a list cut short, so a partial import
    // cannot be taken for a whole one.
    EXPECT_TRUE(g.talhoes.empty());
    EXPECT_TRUE(g.erro.startsWith(QStringLiteral("A exportação cita mais geometria do que seus arquivos contêm: passou de "
                                                 "1000000 pontos, o limite para ")))
        << g.erro.toStdString();

    QByteArray itens;
    for (int i = 0; i < 3000; ++i)
        itens += "<Boundary erid=\"b" + QByteArray::number(i) + "\" fileName=\"lim\"/>";
    const Leitura s = lerGs3({{QStringLiteral("d/x.SpatialCatalog"), catalogoDoTalhao(itens)},
                              {QStringLiteral("d/lim.fdShape"), fdShape({pontosFd(circulo)})}});
    EXPECT_TRUE(s.talhoes.empty());
    EXPECT_TRUE(s.erro.contains(QStringLiteral("1000000 pontos"))) << s.erro.toStdString();

    // The same file cited a few times stays well within the bound.
    const Leitura poucos = ler({{QStringLiteral("MasterData.xml"), masterData(basico() + limite("b1", "L", "t1", "comum.gjson")
                                                                             + limite("b2", "L", "t1", "comum.gjson"))},
                                {QStringLiteral("comum.gjson"), geo}});
    ASSERT_TRUE(poucos.erro.isEmpty());
    // Two boundaries citing the same file give two equal exteriors: repeated rings are kept, and
    // 2,000 points are far below the limit.
    EXPECT_EQ(poucos.talhoes[0].exteriores.size(), 2u);
}
