/*
 * Draws the tool icons as vector shapes and finds the painter for an icon name in a fixed table.
 * Each painter first guards the painter's state, then lays its shapes back to front, so later ones
 * cover earlier ones. The helpers build pens and colours or draw one shape with whatever pen and
 * brush are current, so the order of the setPen and setBrush calls decides how the next shape
 * looks. Coordinates are fixed; scaling to the real icon size is up to the caller.
 */
#include "plugin/Icones.h"

#include <QPainterPath>
#include <QPolygonF>
#include <initializer_list>

namespace Icones {

namespace {

struct Entrada {
    const char* nome;
    Pintor pintor;
};

// Lookup scans from the top and takes the first match, so names must be unique; nomes() returns
// them in this order.
const Entrada kIcones[] = {
    {"vindramecanizacao", mecanizacao}, {"vindratiros", tiros},         {"vindraterracos", terracos},
    {"vindrandvi", ndvi},               {"vindraamostragem", amostragem}, {"vindratalhoes", talhoes},
    {"vindrajohndeere", johnDeere},     {"vindrajdexportar", jdExportar}, {"vindramdt", mdt},
    {"vindradividir", dividir},         {"vindraperfis", perfis},
};

enum class Pontas { Quadradas, Redondas };

// Square caps run half the pen width past each end: a 1.4 wide line from y 27 to 31 covers 26.3 to
// 31.7. Round caps do the same with a curved end, and that choice also rounds the joins.
QPen caneta(const QColor& cor, qreal largura, Qt::PenStyle estilo = Qt::SolidLine,
            Pontas pontas = Pontas::Quadradas)
{
    if (pontas == Pontas::Redondas)
        return QPen(QBrush(cor), largura, estilo, Qt::RoundCap, Qt::RoundJoin);
    return QPen(QBrush(cor), largura, estilo, Qt::SquareCap, Qt::BevelJoin);
}

// Qt measures dashes in pen widths, so the 2.2 wide cut line in dividir has dashes twice as long
// as the 1.1 wide frame in tiros.
QPen tracejada(const char* cor, qreal largura)
{
    return caneta(QColor::fromString(QLatin1String(cor)), largura, Qt::DashLine);
}

// alfa runs from 0, invisible, to 255, opaque; 70 gives about 27% opacity.
QColor cor(const char* hex, int alfa = 255)
{
    QColor c = QColor::fromString(QLatin1String(hex));
    c.setAlpha(alfa);
    return c;
}

QColor rgb(int r, int g, int b, int alfa = 255)
{
    return QColor(r, g, b, alfa);
}

void poligono(QPainter& p, std::initializer_list<QPointF> pontos)
{
    p.drawPolygon(QPolygonF(QList<QPointF>(pontos)), Qt::OddEvenFill);
}

void polilinha(QPainter& p, std::initializer_list<QPointF> pontos)
{
    p.drawPolyline(QPolygonF(QList<QPointF>(pontos)));
}

// Qt fills an open path as if its ends were joined, so callers set NoBrush first to get a bare
// curve.
void cubica(QPainter& p, QPointF a, QPointF c1, QPointF c2, QPointF b)
{
    QPainterPath caminho(a);
    caminho.cubicTo(c1, c2, b);
    p.drawPath(caminho);
}

// Takes a diameter, while drawEllipse with a centre takes radii: a 4 becomes 2 and 2.
void circulo(QPainter& p, QPointF centro, qreal diametro)
{
    p.drawEllipse(centro, diametro / 2, diametro / 2);
}

void retanguloArredondado(QPainter& p, const QRectF& r, qreal raio)
{
    p.drawRoundedRect(r, raio, raio, Qt::AbsoluteSize);
}

// Saves the painter's state on entry and restores it on exit.
class Estado {
public:
    explicit Estado(QPainter& p) : m_p(p) { m_p.save(); }
    ~Estado() { m_p.restore(); }
    // A copy would call restore a second time for one save and pop a state it does not own.
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;

private:
    QPainter& m_p;
};

} // namespace

QStringList nomes()
{
    QStringList r;
    for (const Entrada& e : kIcones)
        r << QString::fromLatin1(e.nome);
    return r;
}

Pintor pintor(const QString& nome)
{
    for (const Entrada& e : kIcones)
        if (nome == QLatin1String(e.nome))
            return e.pintor;
    return nullptr;
}

void mecanizacao(QPainter& p, const QColor& tinta)
{
    // Must stay a named local: an unnamed temporary would restore the state at once, before the
    // drawing.
    Estado estado(p);
    p.setPen(Qt::NoPen);
    p.setBrush(cor("#43a047"));
    poligono(p, {{3, 37}, {22, 37}, {22, 26}, {3, 33}});
    p.setBrush(cor("#e53935"));
    poligono(p, {{22, 37}, {37, 37}, {37, 8}, {22, 26}});
    p.setPen(caneta(tinta, 1.4));
    p.setBrush(Qt::NoBrush);
    polilinha(p, {{3, 33}, {22, 26}, {37, 8}});
    p.setBrush(tinta);
    p.drawRect(QRectF(8, 22, 8, 5));
    p.drawEllipse(QRectF(7.6, 26.6, 4.8, 4.8));
    p.drawEllipse(QRectF(14.4, 26.4, 3.2, 3.2));
}

void tiros(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(caneta(tinta, 1.2));
    p.setBrush(cor("#9ccc65", 70));
    p.drawRect(QRectF(4, 6, 32, 28));
    p.setBrush(Qt::NoBrush);
    p.setPen(tracejada("#ffb74d", 1.1));
    p.drawRect(QRectF(8, 10, 24, 20));
    p.setPen(caneta(cor("#4fc3f7"), 1.8));
    for (qreal y : {14.0, 19.0, 24.0})
        p.drawLine(QPointF(9, y), QPointF(31, y));
    p.setPen(caneta(tinta, 1.2));
    p.setBrush(cor("#e53935"));
    p.drawRect(QRectF(23, 30, 9, 6));
    p.setBrush(tinta);
    p.drawEllipse(QRectF(23.4, 35.4, 3.2, 3.2));
    p.drawEllipse(QRectF(28.8, 34.8, 4.4, 4.4));
}

void terracos(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(caneta(tinta, 1.2));
    p.setBrush(cor("#9ccc65", 80));
    p.drawRect(QRectF(4, 6, 32, 30));
    p.setBrush(Qt::NoBrush);
    // Y grows downwards, so the curve first rises and then dips: for y = 12 it starts at 12, is
    // pulled towards 8 and then 16, and ends at 11.
    const auto curva = [&p](qreal y) { cubica(p, {5, y}, {14, y - 4}, {24, y + 4}, {35, y - 1}); };
    p.setPen(caneta(cor("#ff7043"), 2.2));
    for (qreal y : {12.0, 21.0, 30.0})
        curva(y);
    p.setPen(tracejada("#c0ca33", 1.2));
    for (qreal y : {16.5, 25.5})
        curva(y);
}

void ndvi(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(Qt::NoPen);
    p.setBrush(cor("#d73027"));
    p.drawRect(QRectF(4, 8, 10.5, 26));
    p.setBrush(cor("#fee08b"));
    p.drawRect(QRectF(14.5, 8, 10.5, 26));
    p.setBrush(cor("#1a9850"));
    p.drawRect(QRectF(25, 8, 10.5, 26));
    p.setBrush(Qt::NoBrush);
    p.setPen(caneta(tinta, 1.3));
    // The three bands of 10.5 add up to the 31.5 width of this frame, which is drawn after them so
    // they do not cover its line.
    p.drawRect(QRectF(4, 8, 31.5, 26));
    p.setPen(caneta(cor("#0b3d1e"), 1.6));
    p.setBrush(rgb(200, 240, 200, 220));
    QPainterPath folha(QPointF(28, 30));
    folha.cubicTo(QPointF(24, 22), QPointF(28, 15), QPointF(36, 13));
    folha.cubicTo(QPointF(37, 21), QPointF(34, 28), QPointF(28, 30));
    // The curve already ends at its start; closing it gives that tip a join instead of two line
    // caps.
    folha.closeSubpath();
    p.drawPath(folha);
}

void amostragem(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(caneta(tinta, 1.3));
    p.setBrush(cor("#9ccc65", 90));
    poligono(p, {{4, 10}, {30, 6}, {34, 32}, {7, 35}});
    p.setPen(Qt::NoPen);
    p.setBrush(cor("#ff7043"));
    // The grid leaves out (27, 30), so eight dots are drawn. The exact comparison holds because
    // both values come straight from these lists, without arithmetic.
    for (qreal x : {11.0, 19.0, 27.0})
        for (qreal y : {14.0, 22.0, 30.0})
            if (!(x == 27.0 && y == 30.0))
                circulo(p, {x, y}, 4);
    p.setPen(caneta(tinta, 2.2, Qt::SolidLine, Pontas::Redondas));
    p.drawLine(QPointF(31, 22), QPointF(37, 38));
    p.drawLine(QPointF(28, 22), QPointF(34, 22));
}

void talhoes(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(caneta(tinta, 1.3));
    p.setBrush(cor("#e6c229", 150));
    poligono(p, {{4, 8}, {21, 5}, {22, 34}, {6, 35}});
    p.setBrush(cor("#2e7d32", 170));
    poligono(p, {{21, 5}, {37, 9}, {36, 33}, {22, 34}});
    p.setPen(caneta(rgb(120, 90, 20), 1.0));
    for (int i = 0; i < 4; ++i) {
        const qreal y = 13 + 6 * i;
        p.drawLine(QPointF(6, y), QPointF(20, y - 2));
    }
    // The brush is still the translucent green of the right-hand plot, so these circles are pale
    // rings filled with it.
    p.setPen(caneta(rgb(200, 230, 200), 1.4));
    for (qreal x : {26.0, 31.0})
        for (qreal y : {13.0, 20.0, 27.0})
            circulo(p, {x, y}, 2.8);
}

void johnDeere(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(caneta(tinta, 1.4));
    p.setBrush(rgb(54, 124, 43, 200));
    retanguloArredondado(p, QRectF(3, 7, 26, 20), 2);
    p.setPen(caneta(cor("#ffde00"), 1.2));
    p.setBrush(cor("#ffde00", 90));
    poligono(p, {{7, 11}, {17, 10}, {18, 23}, {8, 23}});
    poligono(p, {{17, 10}, {25, 12}, {25, 23}, {18, 23}});
    p.setPen(caneta(tinta, 1.4));
    p.drawLine(QPointF(16, 27), QPointF(16, 31));
    p.drawLine(QPointF(10, 32), QPointF(22, 32));
    p.setBrush(tinta);
    p.drawRect(QRectF(30, 20, 7, 12));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(31.5, 15, 4, 5));
}

void jdExportar(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(caneta(tinta, 1.4));
    p.setBrush(rgb(54, 124, 43, 200));
    retanguloArredondado(p, QRectF(14, 7, 23, 18), 2);
    p.setPen(caneta(cor("#ffde00"), 1.4));
    p.drawLine(QPointF(18, 20), QPointF(25, 11));
    p.drawLine(QPointF(25, 11), QPointF(33, 18));
    p.setPen(caneta(tinta, 1.4));
    p.drawLine(QPointF(25, 25), QPointF(25, 29));
    p.drawLine(QPointF(20, 30), QPointF(30, 30));
    p.setBrush(tinta);
    p.drawRect(QRectF(3, 20, 7, 12));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5, 15, 4, 5));
    p.setPen(caneta(cor("#ffde00"), 2.0, Qt::SolidLine, Pontas::Redondas));
    p.drawLine(QPointF(7, 12), QPointF(13, 6));
    p.drawLine(QPointF(13, 6), QPointF(13, 10));
    p.drawLine(QPointF(13, 6), QPointF(9, 6));
}

void mdt(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(Qt::NoPen);
    const char* const faixas[] = {"#1a9641", "#a6d96a", "#ffffbf", "#fdae61", "#d7191c"};
    // Bands stack upwards from y 30 in steps of 6 to y 6, so the first colour lies at the bottom
    // and the five fill the frame from 6 to 36.
    qreal y = 30;
    for (const char* faixa : faixas) {
        p.setBrush(cor(faixa));
        p.drawRect(QRectF(4, y, 32, 6));
        y -= 6;
    }
    p.setPen(caneta(QColor(0, 0, 0, 90), 0.8));
    for (qreal x = 8; x <= 32; x += 4)
        p.drawLine(QPointF(x, 6), QPointF(x, 36));
    p.setPen(caneta(tinta, 1.4));
    // Without this the last band's brush, still set, would fill the frame and hide the bands and
    // grid.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 6, 32, 30));
    cubica(p, {4, 26}, {14, 14}, {24, 30}, {36, 12});
}

void dividir(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(caneta(tinta, 1.3));
    p.setBrush(cor("#9ccc65", 150));
    poligono(p, {{4, 8}, {21, 6}, {17, 35}, {6, 33}});
    p.setBrush(cor("#e6c229", 150));
    poligono(p, {{21, 6}, {36, 10}, {34, 32}, {17, 35}});
    p.setPen(tracejada("#e53935", 2.2));
    p.drawLine(QPointF(23, 2), QPointF(15, 38));
}

void perfis(QPainter& p, const QColor& tinta)
{
    Estado estado(p);
    p.setPen(caneta(tinta, 1.3));
    p.setBrush(cor("#ffffff", 30));
    retanguloArredondado(p, QRectF(4, 4, 22, 30), 2);
    p.setPen(caneta(tinta, 1.4));
    for (qreal y : {11.0, 17.0, 23.0})
        p.drawLine(QPointF(8, y), QPointF(22, y));
    // Drawn after the sheet so that the machine covers its lower right corner.
    p.setPen(caneta(tinta, 1.2));
    p.setBrush(cor("#43a047"));
    p.drawRect(QRectF(20, 22, 12, 8));
    p.drawRect(QRectF(26, 17, 6, 5));
    p.setBrush(tinta);
    p.drawEllipse(QRectF(20, 29, 6, 6));
    p.drawEllipse(QRectF(29.8, 29.8, 4.4, 4.4));
}

} // namespace Icones
