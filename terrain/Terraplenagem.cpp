#include "terrain/Terraplenagem.h"

#include <cstdint>
#include <unordered_map>

namespace Terraplenagem {

namespace {

// A block point on the half-cell lattice: x = area.x() + ix / 2 * celula, likewise y. Integer keys make
// the points of neighbouring blocks meet exactly, whatever the cell size.
struct PontoGrade {
    std::int64_t ix;
    std::int64_t iy;
};

struct Segmento {
    PontoGrade de;
    PontoGrade para;
};

std::uint64_t chave(const PontoGrade& p)
{
    return (static_cast<std::uint64_t>(p.ix) << 32) ^ static_cast<std::uint32_t>(p.iy);
}

} // namespace

std::vector<std::vector<QPointF>> contornoMascaraImpl(const std::vector<char>& mascara, int colunas, int linhas,
                                                      const QRectF& area, double celula)
{
    std::vector<std::vector<QPointF>> saida;
    if (linhas < 0 || colunas < 0)
        return saida;
    if (mascara.size() < static_cast<std::size_t>(colunas) * static_cast<std::size_t>(linhas))
        return saida;   // a mask shorter than its grid is not read past its end

    auto marcada = [&](std::int64_t k, std::int64_t r) {
        return k >= 0 && r >= 0 && k < colunas && r < linhas && mascara[r * colunas + k] != 0;
    };

    std::vector<Segmento> segmentos;
    for (std::int64_t r = -1; r < linhas; ++r) {
        for (std::int64_t L = -1; L < colunas; ++L) {
            const int caso = (marcada(L, r) ? 1 : 0) | (marcada(L + 1, r) ? 2 : 0)
                             | (marcada(L + 1, r + 1) ? 4 : 0) | (marcada(L, r + 1) ? 8 : 0);
            if (caso == 0 || caso == 15)
                continue;
            const PontoGrade S{2 * L + 2, 2 * r + 1};
            const PontoGrade E{2 * L + 3, 2 * r + 2};
            const PontoGrade N{2 * L + 2, 2 * r + 3};
            const PontoGrade W{2 * L + 1, 2 * r + 2};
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

    std::unordered_map<std::uint64_t, int> porInicio;
    porInicio.reserve(segmentos.size());
    for (int i = 0; i < static_cast<int>(segmentos.size()); ++i)
        porInicio.emplace(chave(segmentos[i].de), i);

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
            auto it = porInicio.find(chave(segmentos[atual].para));
            if (it == porInicio.end() || usado[it->second])
                break;
            atual = it->second;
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
