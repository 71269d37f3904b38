#include "terrain/MdtMaquina.h"

#include "formats/Numeros.h"
#include "spatial/Paralelo.h"
#include "terrain/MdtMaquinaInterno.h"
#include "terrain/TerrenoInterno.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace MdtMaquina {

namespace {

const QRgb kPaleta[9] = {0x1a9641, 0x66bd63, 0xa6d96a, 0xd9ef8b, 0xffffbf,
                         0xfee08b, 0xfdae61, 0xf46d43, 0xd7191c};

// floor(v) as a hash-grid coordinate; clamped so that absurd radii cannot overflow the conversion.
std::int64_t celulaDe(double v)
{
    const double f = std::floor(v);
    const double lim = 4.0e18;
    return static_cast<std::int64_t>(std::clamp(f, -lim, lim));
}

std::uint64_t chaveCelula(std::int64_t coluna, std::int64_t linha)
{
    return (static_cast<std::uint64_t>(coluna) << 32) ^ static_cast<std::uint32_t>(linha);
}

bool temDado(float v)
{
    return v != kSemDado && !std::isnan(v);
}

// Side in cells of the blocks amostrar looks up together (a lattice takes 12 bytes a cell), and the
// cells of the rows it tests against the outlines at once.
constexpr int kLadoDoBloco = 256;
constexpr int kCelulasPorRodada = 1 << 24;

// Rows [i0, i1) and columns [j0, j1) of a grid.
struct Bloco {
    int i0, i1, j0, j1;
};

// What a block adds to the grid's count and range.
struct Soma {
    int nComDado = 0;
    double zMin = std::numeric_limits<double>::infinity();
    double zMax = -std::numeric_limits<double>::infinity();
};

// One block's lattice, reused by the blocks a thread runs one after another.
struct Rascunho {
    std::vector<double> xs, ys, z;
};

double centroX(const Grade& g, int j)
{
    return g.x0 + (j + 0.5) * g.pixel;
}

double centroY(const Grade& g, int i)
{
    return g.y0 + g.altura - (i + 0.5) * g.pixel;
}

// The model's elevations at the centres of the block's cells that dentro marks (row i0 + k in
// dentro[k]; every cell when dentro is null), written into g.valores. The block is looked up as one
// lattice, every triangle over it tried once, or, where it holds more triangles than cells to fill,
// cell by cell: both give cotaEm's elevations. Writes only the block's cells.
Soma amostrarBloco(const Terreno::Mdt& mdt, const Terreno::IndiceMdt& ix, Bloco b,
                   const std::vector<char>* dentro, Grade& g, Rascunho& r)
{
    Soma soma;
    double consultas = static_cast<double>(b.j1 - b.j0) * (b.i1 - b.i0);
    if (dentro) {
        // Narrowed to the columns from the first to the last marked cell.
        int j0 = b.j1, j1 = b.j0;
        consultas = 0;
        for (int i = b.i0; i < b.i1; ++i) {
            const char* d = dentro[i - b.i0].data();
            const char* primeiro = std::find(d + b.j0, d + b.j1, 1);
            if (primeiro == d + b.j1)
                continue;
            const char* fim = d + b.j1;
            while (fim[-1] != 1)
                --fim;   // at primeiro + 1 at the latest
            j0 = std::min(j0, static_cast<int>(primeiro - d));
            j1 = std::max(j1, static_cast<int>(fim - d));
            consultas += static_cast<double>(std::count(primeiro, fim, 1));
        }
        if (j1 <= j0)
            return soma;
        b.j0 = j0;
        b.j1 = j1;
    }
    const int nx = b.j1 - b.j0, ny = b.i1 - b.i0;
    r.xs.resize(static_cast<std::size_t>(nx));
    for (int j = b.j0; j < b.j1; ++j)
        r.xs[j - b.j0] = centroX(g, j);
    const bool umaAUma = Terreno::umaAUmaCompensa(ix, nx * g.pixel * ny * g.pixel, consultas);
    if (!umaAUma) {
        // The lattice's rows ascend: row i of the block is lattice row i1 - 1 - i.
        r.ys.resize(static_cast<std::size_t>(ny));
        for (int k = 0; k < ny; ++k)
            r.ys[k] = centroY(g, b.i1 - 1 - k);
        r.z.resize(static_cast<std::size_t>(nx) * ny);
        Terreno::cotasNaGrade(mdt, r.xs.data(), nx, r.ys.data(), ny, r.z.data());
    }
    for (int i = b.i0; i < b.i1; ++i) {
        const double cy = centroY(g, i);
        const double* zLinha = umaAUma ? nullptr : r.z.data() + static_cast<std::size_t>(b.i1 - 1 - i) * nx;
        float* linha = g.valores.data() + static_cast<std::size_t>(i) * g.colunas + b.j0;
        for (int k = 0; k < nx; ++k) {
            if (dentro && !dentro[i - b.i0][b.j0 + k])
                continue;
            double zz = 0.0;
            if (!umaAUma) {
                zz = zLinha[k];
                if (std::isnan(zz))
                    continue;
            } else if (!Terreno::cotaEm(mdt, QPointF(r.xs[k], cy), &zz)) {
                continue;
            }
            linha[k] = static_cast<float>(zz);
            ++soma.nComDado;
            soma.zMin = std::min(soma.zMin, zz);
            soma.zMax = std::max(soma.zMax, zz);
        }
    }
    return soma;
}

} // namespace

std::vector<Terreno::Ponto3> suavizar(const std::vector<Terreno::Ponto3>& pontos, double raio)
{
    if (!(raio > 0.0) || pontos.size() < 2)
        return pontos;
    const std::size_t n = pontos.size();
    const double raio2 = raio * raio;

    // Hash grid: the points sorted (stably) by cell key, each key mapping to its run of points.
    std::vector<std::int64_t> col(n), lin(n);
    std::vector<std::uint64_t> chave(n);
    std::vector<int> ordem;
    ordem.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Terreno::Ponto3& p = pontos[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;   // left as it is and out of every mean
        col[i] = celulaDe(p.x / raio);
        lin[i] = celulaDe(p.y / raio);
        chave[i] = chaveCelula(col[i], lin[i]);
        ordem.push_back(static_cast<int>(i));
    }
    std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) { return chave[a] < chave[b]; });

    struct Trecho {
        int inicio;
        int fim;
    };
    std::unordered_map<std::uint64_t, Trecho> grade;
    grade.reserve(n / 4 + 16);
    for (std::size_t k = 0; k < ordem.size();) {
        std::size_t fim = k + 1;
        while (fim < ordem.size() && chave[ordem[fim]] == chave[ordem[k]])
            ++fim;
        grade.emplace(chave[ordem[k]], Trecho{static_cast<int>(k), static_cast<int>(fim)});
        k = fim;
    }

    std::vector<Terreno::Ponto3> saida = pontos;
    // Cell by cell, so that the nine neighbouring runs are looked up once per cell.
    for (std::size_t k = 0; k < ordem.size();) {
        const int primeiro = ordem[k];
        std::size_t fim = k + 1;
        while (fim < ordem.size() && chave[ordem[fim]] == chave[primeiro])
            ++fim;
        Trecho vizinhos[9];
        int nViz = 0;
        for (int dc = -1; dc <= 1; ++dc) {
            for (int dl = -1; dl <= 1; ++dl) {
                auto it = grade.find(chaveCelula(col[primeiro] + dc, lin[primeiro] + dl));
                if (it != grade.end())
                    vizinhos[nViz++] = it->second;
            }
        }
        for (std::size_t m = k; m < fim; ++m) {
            const Terreno::Ponto3& p = pontos[ordem[m]];
            double soma = 0.0;
            int cont = 0;
            for (int v = 0; v < nViz; ++v) {
                for (int t = vizinhos[v].inicio; t < vizinhos[v].fim; ++t) {
                    const Terreno::Ponto3& q = pontos[ordem[t]];
                    const double dx = q.x - p.x;
                    const double dy = q.y - p.y;
                    if (dx * dx + dy * dy <= raio2) {
                        soma += q.z;
                        ++cont;
                    }
                }
            }
            if (cont > 0)
                saida[ordem[m]].z = soma / cont;
        }
        k = fim;
    }
    return saida;
}

Grade amostrar(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& contornos, double pixel)
{
    return amostrar(mdt, contornos, pixel, 0);
}

Grade amostrar(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& contornos, double pixel,
               int linhas)
{
    Grade g;
    g.pixel = pixel;
    if (!(pixel > 0.0) || !std::isfinite(pixel) || mdt.pontos.empty() || mdt.triangulos.size() < 3)
        return g;

    Caixa caixa;
    for (const auto& anel : contornos)
        for (const QPointF& p : anel)
            caixa.incluir(p.x(), p.y());
    if (contornos.empty() || !std::isfinite(caixa.minX)) {
        for (const Terreno::Ponto3& p : mdt.pontos)
            caixa.incluir(p.x, p.y);
    }
    if (!caixa.finita())
        return g;
    const double minX = caixa.minX, minY = caixa.minY, maxX = caixa.maxX, maxY = caixa.maxY;

    const double x0 = std::floor(minX / pixel + 1e-7) * pixel;
    const double y0 = std::floor(minY / pixel + 1e-7) * pixel;
    const double direita = std::ceil(maxX / pixel - 1e-7) * pixel;
    const double topo = std::ceil(maxY / pixel - 1e-7) * pixel;
    const double nColunas = std::max(1.0, std::round((direita - x0) / pixel));
    const double nLinhas = std::max(1.0, std::round((topo - y0) / pixel));
    if (!std::isfinite(nColunas) || !std::isfinite(nLinhas) || nColunas * nLinhas > kMaxCelulas)
        return g;   // no memory is taken for a grid that large

    g.x0 = x0;
    g.y0 = y0;
    g.colunas = static_cast<int>(nColunas);
    g.linhas = static_cast<int>(nLinhas);
    g.largura = g.colunas * pixel;
    g.altura = g.linhas * pixel;
    g.valores.assign(static_cast<std::size_t>(g.colunas) * g.linhas, kSemDado);

    const Varredura varredura(contornos);
    const Terreno::IndiceMdt& ix = Terreno::indiceDe(mdt);   // built here on all cores, read by every block
    // Square blocks, so that few triangles fall in two. A round of bands of blocks has its rows tested
    // against the outlines first, in at most kCelulasPorRodada cells, then its blocks are filled, each
    // on a core of its own; without outlines the whole grid is one round.
    const int linhasPorFaixa = std::clamp(kCelulasPorRodada / g.colunas, 1, kLadoDoBloco);
    const int blocosPorFaixa = (g.colunas + kLadoDoBloco - 1) / kLadoDoBloco;
    const int nFaixas = (g.linhas + linhasPorFaixa - 1) / linhasPorFaixa;
    const int faixasPorRodada =
        contornos.empty() ? nFaixas : std::max(1, kCelulasPorRodada / g.colunas / linhasPorFaixa);
    std::vector<std::vector<char>> dentro(
        contornos.empty() ? 0 : std::min(g.linhas, faixasPorRodada * linhasPorFaixa));
    std::vector<Rascunho> rascunhos(static_cast<std::size_t>(
        Espacial::linhasParaItens(std::min(nFaixas, faixasPorRodada) * blocosPorFaixa, linhas)));
    std::vector<Soma> somas;
    Soma total;
    for (int f0 = 0; f0 < nFaixas; f0 += faixasPorRodada) {
        const int f1 = std::min(nFaixas, f0 + faixasPorRodada);
        const int linha0 = f0 * linhasPorFaixa;
        const int linha1 = std::min(g.linhas, f1 * linhasPorFaixa);
        if (!dentro.empty())
            Espacial::emParalelo(
                linha1 - linha0,
                [&](int k) { varredura.linha(centroY(g, linha0 + k), g.x0, pixel, g.colunas, dentro[k]); },
                linhas);
        const int nBlocos = (f1 - f0) * blocosPorFaixa;
        somas.assign(static_cast<std::size_t>(nBlocos), Soma());
        Espacial::emParaleloPorLinha(
            nBlocos,
            [&](int n, int linha) {
                const int i0 = (f0 + n / blocosPorFaixa) * linhasPorFaixa;
                const int j0 = n % blocosPorFaixa * kLadoDoBloco;
                const Bloco bloco{i0, std::min(g.linhas, i0 + linhasPorFaixa), j0,
                                  std::min(g.colunas, j0 + kLadoDoBloco)};
                somas[n] = amostrarBloco(mdt, ix, bloco, dentro.empty() ? nullptr : &dentro[i0 - linha0], g,
                                         rascunhos[linha]);
            },
            linhas);
        // In block order, so that the sums do not depend on the threads.
        for (const Soma& s : somas) {
            total.nComDado += s.nComDado;
            total.zMin = std::min(total.zMin, s.zMin);
            total.zMax = std::max(total.zMax, s.zMax);
        }
    }
    g.nComDado = total.nComDado;
    if (g.nComDado > 0) {
        g.zMin = total.zMin;
        g.zMax = total.zMax;
    }
    return g;
}

Grade declividade(const Grade& g)
{
    Grade s;
    s.x0 = g.x0;
    s.y0 = g.y0;
    s.largura = g.largura;
    s.altura = g.altura;
    s.colunas = g.colunas;
    s.linhas = g.linhas;
    s.pixel = g.pixel;
    s.zMin = g.zMin;
    s.zMax = g.zMax;
    if (g.colunas <= 0 || g.linhas <= 0)
        return s;
    const std::size_t total = static_cast<std::size_t>(g.colunas) * g.linhas;
    if (g.valores.size() != total)
        return s;   // inconsistent grid: no slopes rather than reading past its values
    s.valores.assign(total, kSemDado);

    const double p = g.pixel;
    auto valor = [&](int i, int j) { return g.valores[static_cast<std::size_t>(i) * g.colunas + j]; };
    bool primeiro = true;
    for (int i = 0; i < g.linhas; ++i) {
        for (int j = 0; j < g.colunas; ++j) {
            const float c = valor(i, j);
            if (!temDado(c))
                continue;
            const bool temL = j + 1 < g.colunas && temDado(valor(i, j + 1));
            const bool temO = j > 0 && temDado(valor(i, j - 1));
            const bool temN = i > 0 && temDado(valor(i - 1, j));
            const bool temS = i + 1 < g.linhas && temDado(valor(i + 1, j));
            if (!(temL || temO) || !(temN || temS))
                continue;
            double gx, gy;
            if (temL && temO)
                gx = (double(valor(i, j + 1)) - valor(i, j - 1)) / (2.0 * p);
            else if (temL)
                gx = (double(valor(i, j + 1)) - c) / p;
            else
                gx = (double(c) - valor(i, j - 1)) / p;
            if (temN && temS)
                gy = (double(valor(i - 1, j)) - valor(i + 1, j)) / (2.0 * p);
            else if (temN)
                gy = (double(valor(i - 1, j)) - c) / p;
            else
                gy = (double(c) - valor(i + 1, j)) / p;
            const double d = 100.0 * std::hypot(gx, gy);
            s.valores[static_cast<std::size_t>(i) * g.colunas + j] = static_cast<float>(d);
            ++s.nComDado;
            if (primeiro) {
                s.zMin = s.zMax = d;
                primeiro = false;
            } else {
                s.zMin = std::min(s.zMin, d);
                s.zMax = std::max(s.zMax, d);
            }
        }
    }
    return s;
}

std::vector<Faixa> faixas(double minimo, double maximo, int classes)
{
    const int n = std::clamp(classes, 2, 9);
    double passo = (maximo - minimo) / n;
    if (passo < 1e-6)
        passo = 1e-6;
    std::vector<Faixa> saida;
    saida.reserve(n);
    for (int k = 0; k < n; ++k) {
        Faixa f;
        f.de = minimo + k * passo;
        f.ate = k == n - 1 ? maximo : minimo + (k + 1) * passo;
        f.cor = QColor::fromRgb(kPaleta[std::lround(k * 8.0 / (n - 1))]);
        saida.push_back(f);
    }
    return saida;
}

QImage mapa(const Grade& g, const std::vector<Faixa>& fx)
{
    QImage img(std::max(1, g.colunas), std::max(1, g.linhas), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const std::size_t total = static_cast<std::size_t>(std::max(0, g.colunas)) * std::max(0, g.linhas);
    if (img.isNull() || fx.empty() || g.linhas < 1 || g.valores.size() < total)
        return img;   // a null image: wider than an image can be, or out of memory
    std::vector<QRgb> cores;
    for (const Faixa& f : fx)
        cores.push_back(f.cor.rgba());
    for (int i = 0; i < g.linhas; ++i) {
        QRgb* px = reinterpret_cast<QRgb*>(img.scanLine(i));
        const float* linha = g.valores.data() + static_cast<std::size_t>(i) * g.colunas;
        for (int j = 0; j < g.colunas; ++j) {
            const float v = linha[j];
            if (v == kSemDado)
                continue;
            std::size_t k = 0;
            while (k + 1 < fx.size() && !(fx[k].ate > v))
                ++k;
            px[j] = cores[k];
        }
    }
    return img;
}

QImage legenda(const std::vector<Faixa>& fx, const QString& titulo)
{
    const int n = static_cast<int>(fx.size());
    QImage img(520, 70 + 44 * n, QImage::Format_ARGB32);
    img.fill(QColor(255, 255, 255, 235));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);

    QFont fonte(QStringLiteral("Sans"));
    fonte.setPixelSize(26);
    fonte.setBold(true);
    p.setFont(fonte);
    p.drawText(QRectF(16, 8, 490, 40), Qt::AlignLeft | Qt::AlignVCenter, titulo);

    fonte.setPixelSize(22);
    fonte.setBold(false);
    p.setFont(fonte);
    for (int r = 0; r < n; ++r) {
        const Faixa& f = fx[n - 1 - r];
        const double topo = 58 + 44 * r;
        p.setBrush(f.cor);
        p.drawRect(QRectF(16, topo, 44, 32));
        const QString texto = (!std::isfinite(f.ate) || f.ate > 1e9)
                                  ? QStringLiteral("acima de %1").arg(Numeros::br(f.de, 1))
                                  : QStringLiteral("%1 a %2").arg(Numeros::br(f.de, 1), Numeros::br(f.ate, 1));
        p.drawText(QRectF(74, topo, 440, 32), Qt::AlignLeft | Qt::AlignVCenter, texto);
    }
    p.end();
    return img;
}

} // namespace MdtMaquina
