/*
 * Builds a soil report as CSV text and writes it to disk. The drawing and the plot list give the
 * plots, a sampling grid over them gives the points, and each point's position and running number
 * give its analyses. Nothing here draws on a clock or a random generator, so the order of plots
 * and grid points decides which values a sample gets.
 */
#include "LaudoAmostras.h"

#include "Fazenda.h"
#include "sampling/Amostragem.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace LaudoAmostras {

const char* const kArquivo = "laudo_amostras.csv";

namespace {

// A deterministic value in [0, 1) for a sample and an analysis (no library distribution involved).
double ruido(uint32_t a, uint32_t b)
{
    // Unsigned arithmetic wraps by definition, so the mixing gives the same bits on every
    // platform.
    uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    // The largest h is 2^32 - 1, so the result stays below 1.
    return h / 4294967296.0;
}

QString br(double v, int casas)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', casas);
}

} // namespace

std::vector<Talhoes::Talhao> talhoesAmostrados()
{
    HostSim::SimDesenho d;
    Fazenda::montarDesenho(d);
    std::vector<QPointF> eixo;
    // If several polylines lie on the axis layer, the last one wins.
    for (int i = 0; i < d.polylineCount(); ++i)
        if (d.polylineLayer(i) == QString::fromUtf8(Fazenda::kCamadaEixo))
            eixo = d.polylinePoints(i);
    std::vector<Talhoes::Talhao> r;
    for (const Fazenda::Talhao& f : Fazenda::talhoes()) {
        std::vector<std::vector<QPointF>> aneis = {f.anel};
        QStringList nomes = {f.nome};
        if (f.nome == QStringLiteral("T-04")) {
            aneis = Talhoes::dividir(f.anel, eixo);
            nomes = {QStringLiteral("T-04 A"), QStringLiteral("T-04 B")};
        }
        // Pieces and names pair by index; a piece without a name is dropped.
        for (size_t k = 0; k < aneis.size() && k < size_t(nomes.size()); ++k) {
            Talhoes::Talhao t = Talhoes::montar({aneis[k]}, {}).front();
            t.nome = nomes[int(k)];
            r.push_back(t);
        }
    }
    return r;
}

QByteArray conteudo()
{
    const auto amostras = Amostragem::gerarGrade(talhoesAmostrados(), kHaPorAmostra);
    QString s = QString::fromUtf8("Nº Amostra;Talhão;Prof. (cm);pH CaCl2;M.O. (g/dm³);P meh (mg/dm³);K (mg/dm³);"
                                  "Ca (cmolc/dm³);Mg (cmolc/dm³);Al (cmolc/dm³);H+Al (cmolc/dm³);SB (cmolc/dm³);"
                                  "CTC pH 7,0 (cmolc/dm³);V%;m%;Argila (g/kg)\r\n");
    uint32_t n = 0;
    for (const Amostragem::Amostra& a : amostras) {
        // Counted before the skip, so later samples keep their own noise values.
        ++n;
        // One sample did not reach the laboratory: the report has no line for it.
        if (n == 7)
            continue;
        const double x = (a.ponto.x() - 599000.0) / 2500.0, y = (a.ponto.y() - 7399000.0) / 2500.0;
        const double argila = 260 + 300 * x + 60 * std::sin(5 * y) + 40 * ruido(n, 1);
        const double ph = 4.5 + 0.9 * y + 0.4 * std::cos(4 * x) + 0.3 * ruido(n, 2);
        const double v = std::clamp(18 + (ph - 4.3) * 26 + 8 * ruido(n, 3), 12.0, 78.0);
        const double ctc = 5.5 + argila / 100 * 1.4 + 1.5 * ruido(n, 4);
        // Derived from V% so the columns agree: V 50 and CTC 10 give SB 5.
        const double sb = v * ctc / 100;
        const double ca = sb * (0.62 + 0.06 * ruido(n, 5)), k = sb * (0.07 + 0.05 * ruido(n, 6));
        // Mg takes the remainder, at least 20% of SB, since Ca stays below 68% and K below 12%.
        const double mg = sb - ca - k;
        const double al = ph < 4.9 ? (4.9 - ph) * 1.3 : 0.0;
        const double mo = 18 + argila / 25 + 5 * ruido(n, 7);
        const double p = 4 + 22 * ruido(n, 8) * (0.5 + x);
        // K is in cmolc/dm³ until here; times 391 gives mg/dm³, so 0.3 prints as 117. Two cells
        // can hold text instead of a number.
        QStringList c = {a.nome, a.talhao, QStringLiteral("0-20"), br(ph, 1), br(mo, 0),
            n == 12 ? QStringLiteral("n.d.") : br(p, 1), br(k * 391, 0), br(ca, 2), br(mg, 2),
            al < 0.1 ? QStringLiteral("<0,1") : br(al, 2), br(ctc - sb, 2), br(sb, 2), br(ctc, 2), br(v, 0),
            br(100 * al / (sb + al), 0), br(argila, 0)};
        s += c.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    // The heading's accents and superscripts have the same bytes in Latin-1 and Windows-1252.
    return s.toLatin1();
}

bool gerar(const QString& pasta, QString* erro)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(pasta)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta);
        return false;
    }
    return Fazenda::gravarArquivo(pasta + QLatin1Char('/') + QString::fromLatin1(kArquivo), conteudo(), erro);
}

} // namespace LaudoAmostras
