// Mutation harness for the laboratory report reader and the class map under the sanitizers: mutated
// reports (bytes flipped, cut, quotes and separators sprinkled, both encodings) and maps over random
// plots with absurd values end in a result or a message, never in a crash or a hang.
#include "sampling/Amostragem.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Two seeded random loops feed the report reader and the map and grid generators, checking only
// properties that hold for any input: row lengths that match the attributes, and a bounded image
// size. Fixed seeds let the same build replay its inputs. This budget applies to each test and is
// read between iterations, so it ends a slow loop but cannot interrupt a single call.
constexpr qint64 kOrcamentoMs = 4000;

QByteArray laudoBase()
{
    // The seed already mixes quoted separators, doubled quotes, decimal commas, a thousands dot,
    // non-numeric cells, a blank line and both line endings, so small mutations land near the
    // parser's special cases.
    return QByteArray("N\xC2\xBA Amostra;\"Ca; Mg\";V%;CTC pH 7,0;Argila (g/kg)\r\n"
                      "T-01-01;2,5;48;7,2;350\r\n\"T-01-02\";\"<0,5\";\"1.234,5\";8;\r\n"
                      "T-01-03;\"x\"\"y\";n.d.;1e308;-\r\n\t\r\nT-02-01;1;2;3;4\n");
}

QByteArray mutar(QByteArray s, std::mt19937& rng)
{
    // An array, not a string literal, so `sizeof` counts exactly the 12 entries, the zero byte
    // included. \xC3 and \xA7 form one UTF-8 letter together and are invalid apart.
    static const char especiais[] = {'"', ';', ',', '\t', '\r', '\n', '<', '\xC3', '\xA7', '\xFF', '\0', ' '};
    const int n = 1 + int(rng() % 8);
    // A cut at position 0 empties the text; without the second condition the next modulo would
    // divide by zero.
    for (int i = 0; i < n && !s.isEmpty(); ++i) {
        const int p = int(rng() % uint32_t(s.size()));
        switch (rng() % 4) {
        case 0: s[p] = char(s[p] ^ (1 << (rng() % 8))); break;
        case 1: s[p] = especiais[rng() % sizeof especiais]; break;
        case 2: s.insert(p, especiais[rng() % sizeof especiais]); break;
        default: s.truncate(p); break;
        }
    }
    return s;
}

TEST(FuzzAmostragem, LeitorDoLaudo)
{
    std::mt19937 rng(2024);
    QElapsedTimer t;
    t.start();
    const QByteArray base = laudoBase();
    for (int i = 0; i < 5000 && t.elapsed() < kOrcamentoMs; ++i) {
        QByteArray b = mutar(base, rng);
        // Repetition puts header lines and duplicate sample names in the middle of the data.
        if (i % 3 == 0)
            b = b.repeated(1 + int(rng() % 20));
        const Amostragem::Laudo l = Amostragem::lerLaudoCsv(Amostragem::decodificarTexto(b));
        if (l.erro.isEmpty()) {
            for (const auto& kv : l.valores)
                ASSERT_EQ(kv.second.size(), size_t(l.atributos.size()));
        }
        // Runs after failed reads too, with whatever attributes they left.
        Amostragem::coluna(l.atributos, QStringLiteral("v"));
    }
}

TEST(FuzzAmostragem, MapaEGradeComValoresAbsurdos)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> u(0, 1);
    // The `% 7` picks below must match this array's length.
    const double absurdos[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e308, -1e308, 0.0, 5e-324};
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 150 && t.elapsed() < kOrcamentoMs; ++i) {
        std::vector<Talhoes::Talhao> ts(1 + rng() % 3);
        for (auto& tl : ts) {
            const int n = 3 + int(rng() % 12);
            for (int k = 0; k < n; ++k) {
                QPointF p(600000 + u(rng) * 2000, 7400000 + u(rng) * 2000);
                if (rng() % 40 == 0)
                    p.setX(absurdos[rng() % 7]);
                tl.anel.push_back(p);
            }
            // Closing comes after the replacements, so an absurd first vertex is repeated at the
            // end and also becomes the centre.
            tl.anel.push_back(tl.anel.front());
            tl.nome = QStringLiteral("T");
            tl.centro = tl.anel.front();
        }
        std::vector<std::pair<QPointF, double>> amostras;
        for (int k = 0, n = int(rng() % 30); k < n; ++k)
            amostras.push_back({QPointF(600000 + u(rng) * 2000, 7400000 + u(rng) * 2000),
                rng() % 4 == 0 ? absurdos[rng() % 7] : u(rng) * 100});
        const double celula = rng() % 5 == 0 ? absurdos[rng() % 7] : 1 + u(rng) * 50;
        const Amostragem::Mapa m = Amostragem::gerarMapa(ts, amostras, celula, int(rng() % 12), rng() % 2);
        if (!m.imagem.isNull()) {
            // At one pixel per cell, a 2000 by 2000 extent with cell 1 would need 4,000,000
            // pixels, above this limit. The product is taken in 64 bits so it cannot overflow.
            ASSERT_LE(qint64(m.imagem.width()) * m.imagem.height(), 3100000);
        }
        const double ha = rng() % 5 == 0 ? absurdos[rng() % 7] : 0.5 + u(rng) * 20;
        Amostragem::gerarGrade(ts, ha);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first to run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
