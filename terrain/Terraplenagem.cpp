#include "terrain/Terraplenagem.h"

#include <cstdint>

namespace Terraplenagem {

namespace {

// A block point on the half-cell lattice: x = area.x() + ix / 2 * celula, likewise y. Integer
// positions make the points of neighbouring blocks meet exactly, whatever the cell size.
struct PontoGrade {
    std::int64_t ix;   // 64 bits: 2 * column + 3 must not overflow on the widest masks
    std::int64_t iy;
};

struct Segmento {
    PontoGrade de;
    PontoGrade para;
};

// Every segment point lies halfway between a set and an unset cell centre, so it names one pair of
// neighbouring cells; the pairs are numbered densely (east-west pairs first, then south-north pairs),
// which serves as the table from a start point to its segment.
class NumeroDoPonto {
public:
    NumeroDoPonto(int colunas, int linhas) : colunas_(colunas), linhas_(linhas) {}
    std::size_t total() const { return linhas_ * (colunas_ + 1) + (linhas_ + 1) * colunas_; }
    std::size_t operator()(const PontoGrade& p) const
    {
        if (p.iy % 2 != 0) {   // between (a - 1, b) and (a, b)
            const std::size_t a = p.ix / 2, b = (p.iy - 1) / 2;
            return b * (colunas_ + 1) + a;
        }
        const std::size_t a = (p.ix - 1) / 2, b = p.iy / 2;   // between (a, b - 1) and (a, b)
        return linhas_ * (colunas_ + 1) + b * colunas_ + a;
    }

private:
    std::size_t colunas_;
    std::size_t linhas_;
};

} // namespace

std::vector<std::vector<QPointF>> contornoMascaraImpl(const std::vector<char>& mascara, int colunas, int linhas,
                                                      const QRectF& area, double celula)
{
    std::vector<std::vector<QPointF>> saida;
    if (linhas <= 0 || colunas <= 0)
        return saida;   // no cell, no outline
    if (mascara.size() < static_cast<std::size_t>(colunas) * static_cast<std::size_t>(linhas))
        return saida;   // a mask shorter than its grid is not read past its end

    auto marcada = [&](int k, int r) {
        return k >= 0 && r >= 0 && k < colunas && r < linhas && mascara[std::size_t(r) * colunas + k] != 0;
    };

    std::vector<Segmento> segmentos;
    for (int r = -1; r < linhas; ++r) {
        for (int L = -1; L < colunas; ++L) {
            const int caso = (marcada(L, r) ? 1 : 0) | (marcada(L + 1, r) ? 2 : 0)
                             | (marcada(L + 1, r + 1) ? 4 : 0) | (marcada(L, r + 1) ? 8 : 0);
            if (caso == 0 || caso == 15)
                continue;
            const std::int64_t l2 = 2 * std::int64_t(L), r2 = 2 * std::int64_t(r);
            const PontoGrade S{l2 + 2, r2 + 1};
            const PontoGrade E{l2 + 3, r2 + 2};
            const PontoGrade N{l2 + 2, r2 + 3};
            const PontoGrade W{l2 + 1, r2 + 2};
            switch (caso) {
            case 1: segmentos.push_back({W, S}); break;
            case 2: segmentos.push_back({S, E}); break;
            case 3: segmentos.push_back({W, E}); break;
            case 4: segmentos.push_back({E, N}); break;
            case 5: segmentos.push_back({W, N}); segmentos.push_back({E, S}); break;
            case 6: segmentos.push_back({S, N}); break;
            case 7: segmentos.push_back({W, N}); break;
            case 8: segmentos.push_back({N, W}); break;
            case 9: segmentos.push_back({N, S}); break;
            case 10: segmentos.push_back({N, E}); segmentos.push_back({S, W}); break;
            case 11: segmentos.push_back({N, E}); break;
            case 12: segmentos.push_back({E, W}); break;
            case 13: segmentos.push_back({E, S}); break;
            case 14: segmentos.push_back({S, W}); break;
            default: break;
            }
        }
    }

    const NumeroDoPonto numero(colunas, linhas);
    std::vector<int> porInicio(segmentos.empty() ? 0 : numero.total(), -1);
    for (int i = 0; i < static_cast<int>(segmentos.size()); ++i)
        porInicio[numero(segmentos[i].de)] = i;

    auto posicao = [&](const PontoGrade& p) {
        return QPointF(area.x() + (p.ix / 2.0) * celula, area.y() + (p.iy / 2.0) * celula);
    };
    std::vector<char> usado(segmentos.size(), 0);
    for (int i = 0; i < static_cast<int>(segmentos.size()); ++i) {
        if (usado[i])
            continue;
        std::vector<QPointF> linha{posicao(segmentos[i].de)};
        int atual = i;
        while (true) {
            usado[atual] = 1;
            linha.push_back(posicao(segmentos[atual].para));
            const int seguinte = porInicio[numero(segmentos[atual].para)];
            if (seguinte < 0 || usado[seguinte])
                break;
            atual = seguinte;
        }
        if (linha.size() > 3)
            saida.push_back(std::move(linha));
    }
    return saida;
}

std::vector<std::vector<QPointF>> contornoDeMascara(const std::vector<char>& mascara, int colunas, int linhas,
                                                    const QRectF& area, double celula)
{
    return contornoMascaraImpl(mascara, colunas, linhas, area, celula);
}

} // namespace Terraplenagem
