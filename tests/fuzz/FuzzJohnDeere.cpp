// Mutation harness for the display-export readers under the sanitizers: mutated .fdShape files,
// GeoJSON boundaries and curves, MasterData.xml (read, and spliced by the writer), catalogs and storage
// texts must each end in a result, never in a crash, a hang or unbounded memory.
#include "john_deere/JohnDeereGen4.h"

#include "john_deere/JohnDeereApoio.h"
#include "fuzz/Mutacoes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <random>

namespace {

using namespace JohnDeereGen4;
using namespace JdApoio;

// The clock is read only between rounds, so it shortens a slow run but cannot interrupt a call
// that hangs.
constexpr qint64 kOrcamentoMs = 15000;
constexpr int kRodadas = 3000;

// Returns a mutated copy. An empty input comes back unchanged because each case needs a position
// below s.size().
QByteArray mutar(QByteArray s, std::mt19937& rng)
{
    if (s.isEmpty())
        return s;
    switch (rng() % 5) {
    case 0:
        Mutacoes::truncar(s, rng);
        break;
    case 1:
        Mutacoes::virarBits(s, rng);
        break;
    case 2: {
        // A 64-bit field set to an extreme value.
        static const quint64 extremos[] = {0, 1, 100000, 100001, 0x7fffffffffffffffull, 0xffffffffffffffffull,
                                           0x0ccccccccccccccdull, 0x8000000000000000ull};
        const quint64 v = extremos[rng() % 8];
        Mutacoes::gravarCampo(s, int(rng() % s.size()), v, 8);
        break;
    }
    case 3: {
        const int i = int(rng() % s.size());
        // Copies up to 63 bytes from one place to another, which can duplicate tags, ids or
        // coordinates. mid() returns a separate array, so the insertion does not disturb its own
        // source.
        s.insert(i, s.mid(int(rng() % s.size()), int(rng() % 64)));
        break;
    }
    default: {
        static const char* pedacos[] = {"[", "]", "{", "}", ",", "\"", "<", ">", "&", "/>", "\"coordinates\":", "1e308", "-0", "null"};
        // The modulus must equal the number of fragments in the table, now 14; a larger one would
        // read past its end.
        s.insert(int(rng() % s.size()), pedacos[rng() % 14]);
        break;
    }
    }
    return s;
}

// The two .gjson names must match those given to limite() and curva() in the test's XML; otherwise
// the boundary and the curve would no longer be tied to the files passed here.
Arquivos gen4(const QByteArray& xml, const QByteArray& limite, const QByteArray& curvaJson)
{
    return {{QStringLiteral("Gen4/MasterData.xml"), xml},
            {QStringLiteral("Gen4/SpatialFiles/b.gjson"), limite},
            {QStringLiteral("Gen4/SpatialFiles/c.gjson"), curvaJson}};
}

} // namespace

TEST(FuzzJohnDeere, LeitoresAguentamEntradasMutadas)
{
    std::mt19937 rng(20260314);
    const Anel q = quadrado(-51, -23, 0.01), b = quadrado(-50.995, -22.995, 0.001);
    const QByteArray xml = masterData(cliente("c", "C") + fazenda("f", "F", "c") + talhao("t", "T", "f")
                                      + limite("l", "L", "t", "b.gjson") + curva("k", "K", "t", "c.gjson")
                                      + linhaAB("a", "A", "t", {-51, -23}, {-50, -23}));
    const QByteArray lim = geojsonLimite({{q, b}, {b}}, {false, true});
    const QByteArray cur = geojsonCurva({q, b});
    // The ids chain client c, farm f and field t, and the file names g and h match the two
    // .fdShape entries passed to ler() below. Renaming one side alone would break the link before
    // any mutation.
    const QByteArray cat = catalogo("<Client erid=\"c\" name=\"C\"/><Farm erid=\"f\" name=\"F\" clientRef=\"c\"/>"
                                    "<Field erid=\"t\" name=\"T\" farmRef=\"f\"/><SpatialItems eridFieldRef=\"t\">"
                                    "<Boundary erid=\"b\" fileName=\"g\"/><CurvedTrackLine erid=\"k\" fileName=\"h\">"
                                    "<vrReferenceLatitude value=\"-20\"/></CurvedTrackLine></SpatialItems>");
    // Parts of several pieces, as the display writes them.
    const QByteArray fd = fdShapeEmPecas({{pontosFd(q), pontosFd(b)}, {{{0, 0, 999.9f}, {1, 1, 0}, {2, 2, 0}}, pontosFd(b)}});
    // This field is never mutated itself: it is the valid input for the writer and the source of
    // the stored text.
    Talhao t;
    t.nome = QStringLiteral("T");
    t.exteriores = {q};
    t.linhas = {Linha{QStringLiteral("L"), QStringLiteral("x"), false, {q}}};
    const QByteArray guardado = guardarTalhao(t).toLatin1();

    QElapsedTimer relogio;
    relogio.start();
    int rodadas = 0;
    for (; rodadas < kRodadas && relogio.elapsed() < kOrcamentoMs; ++rodadas) {
        const Leitura g = ler(gen4(mutar(xml, rng), mutar(lim, rng), mutar(cur, rng)));
        // The two lists run in parallel, one id per boundary, so a boundary dropped while reading
        // must take its id with it.
        for (const Talhao& x : g.talhoes)
            ASSERT_EQ(x.limites.size(), x.limiteIds.size());
        const Leitura s = ler({{QStringLiteral("d/a.SpatialCatalog"), mutar(cat, rng)},
                               {QStringLiteral("d/g.fdShape"), mutar(fd, rng)},
                               {QStringLiteral("d/h.fdShape"), mutar(mutar(fd, rng), rng)}});
        // An exterior ring with fewer than three points encloses no area, so damaged geometry must
        // be discarded rather than returned.
        for (const Talhao& x : s.talhoes)
            for (const Anel& a : x.exteriores)
                ASSERT_GE(a.size(), 3u);
        // The writer's splice over a mutated existing MasterData.xml: written whole or refused.
        std::vector<Talhao> escritos;
        QString erro;
        const Arquivos w = escreverGen4({t}, mutar(xml, rng), &escritos, &erro);
        // An empty result must come with a message; otherwise exactly the one field handed in must
        // be reported as written.
        ASSERT_TRUE(w.empty() ? !erro.isEmpty() : escritos.size() == 1u);
        Talhao destino;
        lerTalhaoGuardado(QString::fromLatin1(mutar(guardado, rng)), &destino);
        // Mutating the Base64 text mostly tests the outer decoding. Here the decoded bytes are
        // mutated and encoded again, so the damage reaches the parser behind it. The results are
        // ignored, since the calls only have to return.
        const QByteArray z = mutar(QByteArray::fromBase64(guardado), rng);
        lerTalhaoGuardado(QString::fromLatin1(z.toBase64()), &destino);
    }
    // Guards against a run that passes because the time ran out early: 15000 ms for 200 rounds
    // allows about 75 ms per round.
    EXPECT_GT(rodadas, 200);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
