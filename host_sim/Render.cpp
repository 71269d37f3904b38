/*
 * Paints a drawing and an optional preview into a white image of a given pixel size. The extent
 * comes from the caller or from the visible content, gets a margin, and sets up a Vista that maps
 * every drawing coordinate to pixels; the painter itself has no scale of its own. Painting order
 * is stacking order: images, hatches, polylines, points, markers, texts, tables and the preview on
 * top. Table sizes come from one shared estimate, so the computed extent matches what is painted.
 */
#include "host_sim/Render.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace HostSim {
namespace {

constexpr double kAlturaMaiuscula = 0.72; // cap height of the font per pixel of its size
constexpr double kMargem = 0.03;
constexpr size_t kPontosParaCruz = 20000;

// Drawing → picture: y up becomes y down, the extent fitted and centred.
struct Vista {
    // In this QRectF top() is the lowest y of the drawing and bottom() the highest, which maps to
    // the upper side of the picture. With ext from 0 to 100, scale 2 and origin (0, 0), the point
    // (10, 90) goes to (20, 20).
    QRectF ext;
    double escala = 1.0;
    QPointF origem;
    QPointF operator()(const QPointF& p) const
    {
        return {origem.x() + (p.x() - ext.left()) * escala, origem.y() + (ext.bottom() - p.y()) * escala};
    }
    QPolygonF operator()(const std::vector<QPointF>& v) const
    {
        QPolygonF r;
        r.reserve(int(v.size()));
        for (const QPointF& p : v)
            r << (*this)(p);
        return r;
    }
};

// Moves only the edges that the point exceeds. This also works from a rectangle of zero size,
// which QRectF::united would ignore, losing the first point.
void incluir(QRectF& r, const QPointF& p)
{
    r.setLeft(std::min(r.left(), p.x()));
    r.setRight(std::max(r.right(), p.x()));
    r.setTop(std::min(r.top(), p.y()));
    r.setBottom(std::max(r.bottom(), p.y()));
}

// White layers are drawn black on the white picture, as a CAD does with its colour 7.
QColor tinta(const QColor& c)
{
    if (c.isValid() && c.red() > 245 && c.green() > 245 && c.blue() > 245)
        return QColor(0, 0, 0, c.alpha());
    return c.isValid() ? c : QColor(Qt::black);
}

// Draws a text with its cap height `alturaPx` at `ancora`, rotated, aligned by the host's codes:
// H 0 left, 1 centre, 2 right; V 0 baseline, 1 bottom, 2 middle, 3 top.
void texto(QPainter& p, const QString& s, const QPointF& ancora, double alturaPx, double angulo, int alH,
           int alV, const QColor& cor)
{
    // Text below one pixel is not drawn; the negated test skips a NaN height too.
    if (s.isEmpty() || !(alturaPx >= 1.0))
        return;
    QFont f(QStringLiteral("DejaVu Sans"));
    // From cap height to font size: 14.4 px / 0.72 = 20 px, limited to 4000 px however large the
    // scale.
    f.setPixelSize(std::max(1, int(std::lround(std::min(alturaPx / kAlturaMaiuscula, 4000.0)))));
    const QFontMetricsF m(f);
    const double w = m.horizontalAdvance(s);
    double x = 0.0;
    if (alH == 1)
        x = -w / 2.0;
    else if (alH == 2)
        x = -w;
    // Baseline relative to the anchor, positive downwards: with top alignment it lies one cap
    // height below the anchor.
    double y = 0.0;
    if (alV == 1)
        y = -m.descent();
    else if (alV == 2)
        y = m.capHeight() / 2.0;
    else if (alV == 3)
        y = m.capHeight();
    p.save();
    p.setFont(f);
    p.setPen(cor);
    p.translate(ancora);
    // Drawing angles turn counterclockwise and QPainter's clockwise, hence the sign. The offsets x
    // and y apply in the rotated frame, so alignment follows the text's direction.
    p.rotate(-angulo);
    p.drawText(QPointF(x, y), s);
    p.restore();
}

// Column widths from the longest cell of each column; rows twice the text height, title row first.
struct Grade {
    std::vector<double> largura;
    double linha = 0.0;
    int colunas = 0;
    int linhas = 0;
    double total = 0.0;
};

// Estimates widths from character counts, without a font. A cell of 10 characters with text height
// 2 needs (10 × 0.9 + 2) × 2 = 22 units; no column is narrower than 4 text heights.
Grade grade(const Tabela& t)
{
    Grade g;
    const double h = t.alturaTexto;
    g.linha = 2.0 * h;
    g.colunas = int(t.cabecalhos.size());
    for (const QStringList& l : t.linhas)
        g.colunas = std::max(g.colunas, int(l.size()));
    g.largura.assign(size_t(std::max(g.colunas, 1)), 4.0 * h);
    auto medir = [&](const QStringList& l) {
        for (int i = 0; i < l.size() && i < g.colunas; ++i)
            g.largura[size_t(i)] = std::max(g.largura[size_t(i)], (l[i].size() * 0.9 + 2.0) * h);
    };
    medir(t.cabecalhos);
    for (const QStringList& l : t.linhas)
        medir(l);
    for (double w : g.largura)
        g.total += w;
    // A long title widens the table but not its columns, leaving a blank strip after the last one.
    g.total = std::max(g.total, (t.titulo.size() * 0.9 + 2.0) * h);
    g.linhas = 2 + int(t.linhas.size());
    return g;
}

// The position is the table's top-left corner and rows go down the drawing, hence the negative y.
// Row 0 is the title, row 1 the headers, and data starts at row 2.
void tabela(QPainter& p, const Vista& v, const Tabela& t)
{
    const Grade g = grade(t);
    const double h = t.alturaTexto;
    const double linha = g.linha;
    const int colunas = g.colunas;
    const std::vector<double>& largura = g.largura;
    const double total = g.total;
    const QPointF c = t.posicao;
    const int nLinhas = g.linhas;
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(v(c), v(c + QPointF(total, -linha * nLinhas))));
    for (int i = 1; i < nLinhas; ++i)
        p.drawLine(v(c + QPointF(0, -linha * i)), v(c + QPointF(total, -linha * i)));
    const double px = h * v.escala;
    texto(p, t.titulo, v(c + QPointF(total / 2.0, -linha / 2.0)), px, 0, 1, 2, Qt::black);
    auto escrever = [&](const QStringList& l, int fila) {
        double x = 0.0;
        for (int i = 0; i < colunas; ++i) {
            if (i < l.size())
                texto(p, l[i], v(c + QPointF(x + largura[size_t(i)] / 2.0, -linha * (fila + 0.5))), px, 0, 1, 2,
                      Qt::black);
            x += largura[size_t(i)];
            // Column separators are drawn once, with the header row, from below the title to the
            // foot of the table.
            if (fila == 1 && i + 1 < colunas)
                p.drawLine(v(c + QPointF(x, -linha)), v(c + QPointF(x, -linha * nLinhas)));
        }
    };
    escrever(t.cabecalhos, 1);
    for (size_t r = 0; r < t.linhas.size(); ++r)
        escrever(t.linhas[r], 2 + int(r));
}

} // namespace

// An entity whose layer is not listed counts as hidden. Texts, points and markers count by their
// position alone; tables and an active preview count regardless of layers. With no finite point
// the result is a null rectangle.
QRectF extensaoVisivel(const Conteudo& c, const Previa& previa)
{
    QHash<QString, bool> visivel;
    for (const Camada& k : c.camadas)
        visivel.insert(k.nome, k.visivel);
    QRectF r;
    bool vazio = true;
    auto mais = [&](const QPointF& p) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        if (vazio) {
            r = QRectF(p, QSizeF(0, 0));
            vazio = false;
        } else {
            incluir(r, p);
        }
    };
    for (const Polilinha& e : c.polilinhas)
        if (visivel.value(e.camada))
            for (const QPointF& p : e.pontos)
                mais(p);
    for (const KorvHachura& e : c.hachuras)
        if (visivel.value(e.camada))
            for (const QPointF& p : e.contorno)
                mais(p);
    for (const KorvPonto& e : c.pontos)
        if (visivel.value(e.camada))
            mais(e.posicao);
    for (const KorvMarcador& e : c.marcadores)
        if (visivel.value(e.camada))
            mais(e.posicao);
    for (const KorvTexto& e : c.textos)
        if (visivel.value(e.camada))
            mais(e.posicao);
    for (const Imagem& e : c.imagens)
        if (visivel.value(e.camada)) {
            mais(e.centro - QPointF(e.largura / 2, e.altura / 2));
            mais(e.centro + QPointF(e.largura / 2, e.altura / 2));
        }
    for (const Tabela& t : c.tabelas) {
        const Grade g = grade(t);
        mais(t.posicao);
        mais(t.posicao + QPointF(g.total, -g.linha * g.linhas));
    }
    if (previa.ativa)
        for (const auto& anel : previa.polilinhas)
            for (const QPointF& p : anel)
                mais(p);
    return vazio ? QRectF() : r;
}

QImage renderizarConteudo(const Conteudo& c, const Previa& previa, const QSize& tamanho, const QRectF& area)
{
    if (tamanho.isEmpty())
        return {};
    QImage img(tamanho, QImage::Format_ARGB32);
    img.fill(Qt::white);

    QRectF ext = area.isNull() ? extensaoVisivel(c, previa) : area.normalized();
    // A single point, or a purely vertical or horizontal drawing, gets 100 units in the flat
    // direction, as the scale divides by both sides. A null extent becomes a 100 × 100 square
    // around the origin.
    if (ext.width() <= 0)
        ext.adjust(-50, 0, 50, 0);
    if (ext.height() <= 0)
        ext.adjust(0, -50, 0, 50);
    ext.adjust(-ext.width() * kMargem, -ext.height() * kMargem, ext.width() * kMargem, ext.height() * kMargem);

    Vista v;
    v.ext = ext;
    // The smaller ratio fits both sides and keeps proportions; the spare space is split in two. An
    // extent of 106 × 106 in 800 × 600 px gives scale 600 / 106 ≈ 5.66 and origin (100, 0).
    v.escala = std::min(tamanho.width() / ext.width(), tamanho.height() / ext.height());
    v.origem = QPointF((tamanho.width() - ext.width() * v.escala) / 2.0,
                       (tamanho.height() - ext.height() * v.escala) / 2.0);

    QHash<QString, const Camada*> camadas;
    for (const Camada& k : c.camadas)
        camadas.insert(k.nome, &k);
    auto visivel = [&](const QString& n) {
        const Camada* k = camadas.value(n);
        return k && k->visivel;
    };
    // An entity's own colour wins, then its layer's, then black.
    auto corDe = [&](const QColor& propria, const QString& camada) {
        if (propria.isValid())
            return propria;
        const Camada* k = camadas.value(camada);
        return k ? k->cor : QColor(Qt::black);
    };

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    for (const Imagem& e : c.imagens) {
        if (!visivel(e.camada))
            continue;
        const QRectF alvo(v(e.centro + QPointF(-e.largura / 2, e.altura / 2)),
                          v(e.centro + QPointF(e.largura / 2, -e.altura / 2)));
        p.drawImage(alvo, e.imagem);
    }

    p.setPen(Qt::NoPen);
    for (const KorvHachura& e : c.hachuras) {
        if (!visivel(e.camada) || e.contorno.size() < 3)
            continue;
        QPainterPath caminho;
        caminho.setFillRule(Qt::OddEvenFill);
        caminho.addPolygon(v(e.contorno));
        caminho.closeSubpath();
        p.fillPath(caminho, corDe(e.cor, e.camada));
    }

    for (const Polilinha& e : c.polilinhas) {
        if (!visivel(e.camada) || e.pontos.size() < 2)
            continue;
        // Pen widths are in pixels at any scale, because Vista maps the points before they reach
        // the painter.
        QPen caneta(tinta(corDe(e.cor, e.camada)), 1.5);
        if (e.estilo == 2)
            caneta.setStyle(Qt::DashLine);
        p.setPen(caneta);
        p.drawPolyline(v(e.pontos));
    }

    // Small crosses; dots once they are so many that crosses would cover what lies beneath.
    const bool pontosDensos = c.pontos.size() > kPontosParaCruz;
    for (const KorvPonto& e : c.pontos) {
        if (!visivel(e.camada))
            continue;
        const QPointF q = v(e.posicao);
        // The invalid QColor makes corDe take the layer's colour.
        p.setPen(QPen(tinta(corDe({}, e.camada)), 1.0));
        if (pontosDensos) {
            p.drawPoint(q);
            continue;
        }
        p.drawLine(q + QPointF(-2, 0), q + QPointF(2, 0));
        p.drawLine(q + QPointF(0, -2), q + QPointF(0, 2));
    }

    for (const KorvMarcador& e : c.marcadores) {
        if (!visivel(e.camada))
            continue;
        const QPointF q = v(e.posicao);
        // `tamanho` is a diameter in drawing units: 10 at scale 2 gives a radius of 10 px. Small
        // markers stay at 3 px.
        const double raio = std::max(3.0, e.tamanho * v.escala / 2.0);
        const QColor cor = tinta(corDe(e.cor, e.camada));
        p.setPen(QPen(Qt::black, 1.0));
        p.setBrush(cor);
        p.drawEllipse(q, raio, raio);
        p.setBrush(Qt::NoBrush);
        texto(p, e.nome, q + QPointF(raio * 1.3, 0), e.alturaTexto * v.escala, 0, 0, 2, cor);
    }

    for (const KorvTexto& e : c.textos) {
        if (!visivel(e.camada))
            continue;
        texto(p, e.texto, v(e.posicao), e.altura * v.escala, e.angulo, e.alinhamentoH, e.alinhamentoV,
              tinta(corDe(e.cor, e.camada)));
    }

    for (const Tabela& t : c.tabelas)
        tabela(p, v, t);

    // drawPolyline does not close a ring: the closing side appears only if the first point is
    // repeated at the end.
    if (previa.ativa) {
        p.setPen(QPen(previa.cor.isValid() ? previa.cor : QColor(Qt::red), 3.0));
        p.setBrush(Qt::NoBrush);
        for (const auto& anel : previa.polilinhas)
            if (anel.size() >= 2)
                p.drawPolyline(v(anel));
    }
    p.end();
    return img;
}

} // namespace HostSim
