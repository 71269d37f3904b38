// Icon painters: fixed colours stay, ink parts follow the ink, the painter's state is left untouched.
#include <gtest/gtest.h>

#include "plugin/Icones.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

// The icon box is 40 units wide, so at this scale an image is 160 pixels a side and a point such
// as 24.5 lands on pixel 98.
constexpr int kEscala = 4; // pixels per box unit

// Renders one icon on a white square and hands back the image. Callers need a non-null painter
// function, because the pointer is called straight away.
QImage pintar(Icones::Pintor pintor, const QColor& tinta)
{
    QImage img(40 * kEscala, 40 * kEscala, QImage::Format_ARGB32);
    // A QImage built from a size starts with undefined pixels; without this fill, two renderings
    // could differ where nothing was drawn.
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(kEscala, kEscala);
    pintor(p, tinta);
    // Painting has to finish before the image leaves the function, since the painter still refers
    // to it until then.
    p.end();
    return img;
}

// Reads the pixel under a point given in box units. The cast truncates, so {19.25, 11.9} becomes
// pixel (77, 47). Coordinates must stay at or above 0 and below 40, as 40 would give 160, one past
// the last pixel.
QRgb pixel(const QImage& img, QPointF caixa)
{
    return img.pixel(int(caixa.x() * kEscala), int(caixa.y() * kEscala));
}

// One icon with two probe points in box units. Both should lie well inside a stroke or fill,
// because an antialiased edge pixel mixes with what is beneath it and matches no exact colour.
struct Caso {
    const char* icone;
    QPointF pontoDeTinta;  // drawn opaque in ink
    QPointF pontoDeCor;    // drawn in a fixed colour
    // Null leaves out the exact comparison: a translucent fill blends with the white background,
    // so the pixel doesn't show the colour that was set.
    const char* cor;       // that colour when it is opaque there, else null
};

// Points are picked from the geometry listed in the last test. For "vindratalhoes", {5, 21.5} is
// the middle of the ink edge from 6,35 to 4,8, and {13, 12} is the middle of the line from 6,13 to
// 20,11. If an icon's shape moves, its points here must move too.
const Caso kCasos[] = {
    {"vindramecanizacao", {12, 24.5}, {10, 35.5}, "#43a047"},
    {"vindratiros", {31, 37}, {20, 19}, "#4fc3f7"},
    {"vindraterracos", {20, 36}, {19.25, 11.9}, "#ff7043"},
    {"vindrandvi", {4, 20}, {9, 20}, "#d73027"},
    {"vindraamostragem", {34, 30}, {11, 14}, "#ff7043"},
    {"vindratalhoes", {5, 21.5}, {13, 12}, "#785a14"},
    {"vindrajohndeere", {33.5, 26}, {13, 23}, "#ffde00"},
    {"vindrajdexportar", {6.5, 26}, {21.5, 15.5}, "#ffde00"},
    {"vindramdt", {20, 36}, {6, 8}, "#d7191c"},
    {"vindradividir", {5, 20.5}, {8, 20}, nullptr},
    {"vindraperfis", {23, 32}, {28, 25}, "#43a047"},
};

} // namespace

TEST(Icones, OnzeNomesCadaUmComSeuPintor)
{
    QStringList nomes = Icones::nomes();
    // Together with the duplicate check and the lookup of the 11 distinct table names, this count
    // pins the list down exactly: no name can be added, dropped or swapped without a failure.
    ASSERT_EQ(nomes.size(), 11);
    // removeDuplicates returns how many entries it removed, so zero means the names were already
    // unique and the list is unchanged.
    EXPECT_EQ(nomes.removeDuplicates(), 0);
    for (const Caso& c : kCasos)
        EXPECT_TRUE(nomes.contains(QLatin1String(c.icone))) << c.icone;
    for (const QString& n : nomes)
        EXPECT_NE(Icones::pintor(n), nullptr) << n.toStdString();
    // An unknown name and a null string must both give a null pointer, which lets a caller tell
    // that there is no icon to draw.
    EXPECT_EQ(Icones::pintor(QStringLiteral("infoblock")), nullptr);
    EXPECT_EQ(Icones::pintor(QString()), nullptr);
}

// Draws each icon twice, changing nothing but the ink, and compares the two images at the probe
// points.
TEST(Icones, TintaMudaSoAsPartesDesenhadasComTinta)
{
    const QColor tintaA(Qt::black);
    const QColor tintaB(QStringLiteral("#ff00ff"));
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.icone);
        Icones::Pintor pintor = Icones::pintor(QLatin1String(c.icone));
        // Fatal on purpose, since pintar would call the null pointer next; it also ends the loop
        // for the remaining icons.
        ASSERT_NE(pintor, nullptr);
        const QImage a = pintar(pintor, tintaA);
        const QImage b = pintar(pintor, tintaB);

        // Exact equality holds only where the ink is opaque and covers the whole pixel.
        EXPECT_EQ(QColor(pixel(a, c.pontoDeTinta)), tintaA);
        EXPECT_EQ(QColor(pixel(b, c.pontoDeTinta)), tintaB);

        EXPECT_EQ(pixel(a, c.pontoDeCor), pixel(b, c.pontoDeCor));
        // Bare background would also be equal in both images, so the point has to prove that
        // something was painted there.
        EXPECT_NE(pixel(a, c.pontoDeCor), QColor(Qt::white).rgb());
        if (c.cor) {
            EXPECT_EQ(QColor(pixel(a, c.pontoDeCor)).name(), QString::fromLatin1(c.cor));
        }

        // Each comparison adds 0 or 1, giving the number of pixels across the whole image that
        // respond to the ink.
        int diferentes = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                diferentes += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_GT(diferentes, 0);
    }
}

// One painter serves all the icons and is not reset between them, so state left behind by one icon
// also shows up in the checks of those after it.
TEST(Icones, EstadoDoPintorRestaurado)
{
    QImage img(80, 80, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Pen and brush differ from QPainter's defaults in every attribute given, so an icon that
    // resets to defaults instead of restoring the caller's values is caught.
    const QPen caneta(QColor(10, 20, 30), 3.5, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin);
    const QBrush pincel(QColor(1, 2, 3, 4), Qt::Dense3Pattern);
    QTransform t;
    // The scale acts on a point first and the shift second: (x, y) goes to (2x + 3, 2y + 5). The
    // box corner (40, 40) lands on (83, 85), outside the image, where drawing is simply clipped.
    t.translate(3, 5).scale(2, 2);
    p.setPen(caneta);
    p.setBrush(pincel);
    p.setTransform(t);
    p.setOpacity(0.7);
    // Kept off so that an icon switching it on without restoring it fails the last check.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QString& nome : Icones::nomes()) {
        SCOPED_TRACE(nome.toStdString());
        // The pointer is called unchecked; this relies on each listed name having a painter, which
        // the first test verifies.
        Icones::pintor(nome)(p, Qt::darkBlue);
        EXPECT_EQ(p.pen(), caneta);
        EXPECT_EQ(p.brush(), pincel);
        EXPECT_EQ(p.transform(), t);
        EXPECT_DOUBLE_EQ(p.opacity(), 0.7);
        EXPECT_FALSE(p.testRenderHint(QPainter::Antialiasing));
    }
}

namespace {

// A paint engine that writes down each primitive with the pen and brush it is drawn with.
class Gravador : public QPaintEngine {
public:
    // AllFeatures tells QPainter that the engine copes with everything itself, so primitives
    // arrive as they were issued rather than emulated. Transforms are not applied here, and the
    // log keeps the icon's own coordinates.
    explicit Gravador(const QColor& tinta) : QPaintEngine(AllFeatures), m_tinta(tinta) { }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // Only the parts flagged as changed are copied; the rest stays from earlier calls. That is why
    // a line in "vindratalhoes" is logged with brush #2e7d32/170, the fill of the polygon drawn
    // before it, although a line has no fill.
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyPen)
            m_caneta = s.pen();
        if (s.state() & DirtyBrush)
            m_pincel = s.brush();
    }
    // A batch is split into one entry per rectangle, so the log reads the same whether rectangles
    // are sent together or singly. Integer rectangles get here too, through the base class
    // conversion.
    void drawRects(const QRectF* r, int n) override
    {
        for (int i = 0; i < n; ++i)
            anotar("ret " + ret(r[i]));
    }
    void drawLines(const QLineF* l, int n) override
    {
        for (int i = 0; i < n; ++i)
            anotar("linha " + pt(l[i].p1()) + "-" + pt(l[i].p2()));
    }
    void drawEllipse(const QRectF& r) override { anotar("elipse " + ret(r)); }
    void drawPath(const QPainterPath& c) override { anotar("caminho " + ret(c.controlPointRect())); }
    // The mode selects the first word: an open line, an even-odd fill, or any other polygon.
    // Points follow in drawing order, so the same shape started from another corner gives a
    // different entry.
    void drawPolygon(const QPointF* p, int n, PolygonDrawMode modo) override
    {
        QString t = modo == PolylineMode ? "polilinha" : modo == OddEvenMode ? "poligono par-impar" : "poligono";
        for (int i = 0; i < n; ++i)
            t += " " + pt(p[i]);
        anotar(t);
    }
    // Required by the base class. No expected list contains this word, so an icon that draws a
    // pixmap fails.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { anotar("pixmap"); }

    QStringList registro;

private:
    // The default format keeps six significant digits, which hides floating-point residue: a
    // computed 23.4 prints as 23.4.
    static QString num(qreal v) { return QString::number(v); }
    static QString pt(const QPointF& p) { return num(p.x()) + "," + num(p.y()); }
    static QString ret(const QRectF& r) { return pt(r.topLeft()) + "," + num(r.width()) + "," + num(r.height()); }
    // The ink is tested first, so a fixed colour equal to it would also be logged as "tinta".
    // Opaque colours print as #rrggbb, others with their alpha appended, as in #9ccc65/70.
    QString cor(const QColor& c) const
    {
        if (c == m_tinta)
            return "tinta";
        return c.alpha() == 255 ? c.name() : c.name() + "/" + num(c.alpha());
    }
    // Words ending in a question mark stand for styles that no expected entry uses, so an
    // unplanned cap, join or pen brush shows up as a mismatch.
    QString caneta() const
    {
        if (m_caneta.style() == Qt::NoPen)
            return "sem";
        QString t = cor(m_caneta.color()) + " " + num(m_caneta.widthF());
        t += m_caneta.style() == Qt::SolidLine ? " cheia" : m_caneta.style() == Qt::DashLine ? " tracejada" : " outra";
        if (m_caneta.capStyle() == Qt::SquareCap && m_caneta.joinStyle() == Qt::BevelJoin)
            t += " quadrada";
        else if (m_caneta.capStyle() == Qt::RoundCap && m_caneta.joinStyle() == Qt::RoundJoin)
            t += " redonda";
        else
            t += " pontas?";
        if (m_caneta.brush().style() != Qt::SolidPattern)
            t += " pincel?";
        return t;
    }
    QString pincel() const
    {
        if (m_pincel.style() == Qt::NoBrush)
            return "sem";
        return m_pincel.style() == Qt::SolidPattern ? cor(m_pincel.color()) : "estilo?";
    }
    // Joins shape, pen and brush with " | ", for example "ret 4,8,10.5,26 | sem | #d73027". Pen
    // and brush are those of the latest updateState, which QPainter calls before the primitive
    // when they have changed.
    void anotar(const QString& primitiva) { registro << primitiva + " | " + caneta() + " | " + pincel(); }

    QColor m_tinta;
    QPen m_caneta;
    QBrush m_pincel;
};

// The minimal device that QPainter needs to reach the recorder; it has no pixels of its own.
class Dispositivo : public QPaintDevice {
public:
    explicit Dispositivo(Gravador* g) : m_g(g) { }
    QPaintEngine* paintEngine() const override { return m_g; }

protected:
    // The figures agree with each other: 40 pixels at 72 dots per inch are about 14 mm. The
    // default branch answers the resolution queries.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: case PdmHeight: return 40;
        case PdmWidthMM: case PdmHeightMM: return 14;
        case PdmNumColors: return 256;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // This metric carries the ratio as an integer multiplied by a fixed scale, so returning
        // the scale itself means a ratio of 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 72;
        }
    }

private:
    // Not owned; the recorder must outlive the device.
    Gravador* m_g;
};

// Runs one icon against the recorder and returns its log. The name must be a known one.
// Declaration order matters: painter, device and recorder are destroyed in reverse, so none
// outlives what it points to.
QStringList gravar(const QString& icone, const QColor& tinta)
{
    Gravador g(tinta);
    Dispositivo d(&g);
    QPainter p(&d);
    Icones::pintor(icone)(p, tinta);
    p.end();
    return g.registro;
}

} // namespace

TEST(Icones, PrimitivasCanetasEPinceisNaOrdem)
{
    // "tinta": the ink handed over; pens: colour, width, line, ends ("quadrada" = square caps and
    // bevel joins, "redonda" = round both); rectangles and ellipse boxes as x,y,width,height; curves by
    // the box of their control points.
    struct Caso {
        const char* icone;
        // Entries in drawing order. Order counts because later shapes cover earlier ones, so
        // swapping two of them fails even if the set is the same.
        QStringList esperado;
    };
    const Caso casos[] = {
        {"vindratiros",
         {"ret 4,6,32,28 | tinta 1.2 cheia quadrada | #9ccc65/70",
          "ret 8,10,24,20 | #ffb74d 1.1 tracejada quadrada | sem",
          "linha 9,14-31,14 | #4fc3f7 1.8 cheia quadrada | sem",
          "linha 9,19-31,19 | #4fc3f7 1.8 cheia quadrada | sem",
          "linha 9,24-31,24 | #4fc3f7 1.8 cheia quadrada | sem",
          "ret 23,30,9,6 | tinta 1.2 cheia quadrada | #e53935",
          "elipse 23.4,35.4,3.2,3.2 | tinta 1.2 cheia quadrada | tinta",
          "elipse 28.8,34.8,4.4,4.4 | tinta 1.2 cheia quadrada | tinta"}},
        {"vindramecanizacao",
         {"poligono par-impar 3,37 22,37 22,26 3,33 | sem | #43a047",
          "poligono par-impar 22,37 37,37 37,8 22,26 | sem | #e53935",
          "polilinha 3,33 22,26 37,8 | tinta 1.4 cheia quadrada | sem",
          "ret 8,22,8,5 | tinta 1.4 cheia quadrada | tinta",
          "elipse 7.6,26.6,4.8,4.8 | tinta 1.4 cheia quadrada | tinta",
          "elipse 14.4,26.4,3.2,3.2 | tinta 1.4 cheia quadrada | tinta"}},
        {"vindraterracos",
         {"ret 4,6,32,30 | tinta 1.2 cheia quadrada | #9ccc65/80",
          "caminho 5,8,30,8 | #ff7043 2.2 cheia quadrada | sem",
          "caminho 5,17,30,8 | #ff7043 2.2 cheia quadrada | sem",
          "caminho 5,26,30,8 | #ff7043 2.2 cheia quadrada | sem",
          "caminho 5,12.5,30,8 | #c0ca33 1.2 tracejada quadrada | sem",
          "caminho 5,21.5,30,8 | #c0ca33 1.2 tracejada quadrada | sem"}},
        {"vindrandvi",
         {"ret 4,8,10.5,26 | sem | #d73027", "ret 14.5,8,10.5,26 | sem | #fee08b",
          "ret 25,8,10.5,26 | sem | #1a9850", "ret 4,8,31.5,26 | tinta 1.3 cheia quadrada | sem",
          "caminho 24,13,13,17 | #0b3d1e 1.6 cheia quadrada | #c8f0c8/220"}},
        {"vindraamostragem",
         {"poligono par-impar 4,10 30,6 34,32 7,35 | tinta 1.3 cheia quadrada | #9ccc65/90",
          "elipse 9,12,4,4 | sem | #ff7043", "elipse 9,20,4,4 | sem | #ff7043",
          "elipse 9,28,4,4 | sem | #ff7043", "elipse 17,12,4,4 | sem | #ff7043",
          "elipse 17,20,4,4 | sem | #ff7043", "elipse 17,28,4,4 | sem | #ff7043",
          "elipse 25,12,4,4 | sem | #ff7043", "elipse 25,20,4,4 | sem | #ff7043",
          "linha 31,22-37,38 | tinta 2.2 cheia redonda | #ff7043",
          "linha 28,22-34,22 | tinta 2.2 cheia redonda | #ff7043"}},
        {"vindratalhoes",
         {"poligono par-impar 4,8 21,5 22,34 6,35 | tinta 1.3 cheia quadrada | #e6c229/150",
          "poligono par-impar 21,5 37,9 36,33 22,34 | tinta 1.3 cheia quadrada | #2e7d32/170",
          "linha 6,13-20,11 | #785a14 1 cheia quadrada | #2e7d32/170",
          "linha 6,19-20,17 | #785a14 1 cheia quadrada | #2e7d32/170",
          "linha 6,25-20,23 | #785a14 1 cheia quadrada | #2e7d32/170",
          "linha 6,31-20,29 | #785a14 1 cheia quadrada | #2e7d32/170",
          "elipse 24.6,11.6,2.8,2.8 | #c8e6c8 1.4 cheia quadrada | #2e7d32/170",
          "elipse 24.6,18.6,2.8,2.8 | #c8e6c8 1.4 cheia quadrada | #2e7d32/170",
          "elipse 24.6,25.6,2.8,2.8 | #c8e6c8 1.4 cheia quadrada | #2e7d32/170",
          "elipse 29.6,11.6,2.8,2.8 | #c8e6c8 1.4 cheia quadrada | #2e7d32/170",
          "elipse 29.6,18.6,2.8,2.8 | #c8e6c8 1.4 cheia quadrada | #2e7d32/170",
          "elipse 29.6,25.6,2.8,2.8 | #c8e6c8 1.4 cheia quadrada | #2e7d32/170"}},
        {"vindrajohndeere",
         {"caminho 3,7,26,20 | tinta 1.4 cheia quadrada | #367c2b/200",
          "poligono par-impar 7,11 17,10 18,23 8,23 | #ffde00 1.2 cheia quadrada | #ffde00/90",
          "poligono par-impar 17,10 25,12 25,23 18,23 | #ffde00 1.2 cheia quadrada | #ffde00/90",
          "linha 16,27-16,31 | tinta 1.4 cheia quadrada | #ffde00/90",
          "linha 10,32-22,32 | tinta 1.4 cheia quadrada | #ffde00/90",
          "ret 30,20,7,12 | tinta 1.4 cheia quadrada | tinta", "ret 31.5,15,4,5 | tinta 1.4 cheia quadrada | sem"}},
        {"vindrajdexportar",
         {"caminho 14,7,23,18 | tinta 1.4 cheia quadrada | #367c2b/200",
          "linha 18,20-25,11 | #ffde00 1.4 cheia quadrada | #367c2b/200",
          "linha 25,11-33,18 | #ffde00 1.4 cheia quadrada | #367c2b/200",
          "linha 25,25-25,29 | tinta 1.4 cheia quadrada | #367c2b/200",
          "linha 20,30-30,30 | tinta 1.4 cheia quadrada | #367c2b/200",
          "ret 3,20,7,12 | tinta 1.4 cheia quadrada | tinta", "ret 4.5,15,4,5 | tinta 1.4 cheia quadrada | sem",
          "linha 7,12-13,6 | #ffde00 2 cheia redonda | sem", "linha 13,6-13,10 | #ffde00 2 cheia redonda | sem",
          "linha 13,6-9,6 | #ffde00 2 cheia redonda | sem"}},
        {"vindramdt",
         {"ret 4,30,32,6 | sem | #1a9641", "ret 4,24,32,6 | sem | #a6d96a", "ret 4,18,32,6 | sem | #ffffbf",
          "ret 4,12,32,6 | sem | #fdae61", "ret 4,6,32,6 | sem | #d7191c",
          "linha 8,6-8,36 | #000000/90 0.8 cheia quadrada | #d7191c",
          "linha 12,6-12,36 | #000000/90 0.8 cheia quadrada | #d7191c",
          "linha 16,6-16,36 | #000000/90 0.8 cheia quadrada | #d7191c",
          "linha 20,6-20,36 | #000000/90 0.8 cheia quadrada | #d7191c",
          "linha 24,6-24,36 | #000000/90 0.8 cheia quadrada | #d7191c",
          "linha 28,6-28,36 | #000000/90 0.8 cheia quadrada | #d7191c",
          "linha 32,6-32,36 | #000000/90 0.8 cheia quadrada | #d7191c",
          "ret 4,6,32,30 | tinta 1.4 cheia quadrada | sem", "caminho 4,12,32,18 | tinta 1.4 cheia quadrada | sem"}},
        {"vindradividir",
         {"poligono par-impar 4,8 21,6 17,35 6,33 | tinta 1.3 cheia quadrada | #9ccc65/150",
          "poligono par-impar 21,6 36,10 34,32 17,35 | tinta 1.3 cheia quadrada | #e6c229/150",
          "linha 23,2-15,38 | #e53935 2.2 tracejada quadrada | #e6c229/150"}},
        {"vindraperfis",
         {"caminho 4,4,22,30 | tinta 1.3 cheia quadrada | #ffffff/30",
          "linha 8,11-22,11 | tinta 1.4 cheia quadrada | #ffffff/30",
          "linha 8,17-22,17 | tinta 1.4 cheia quadrada | #ffffff/30",
          "linha 8,23-22,23 | tinta 1.4 cheia quadrada | #ffffff/30",
          "ret 20,22,12,8 | tinta 1.2 cheia quadrada | #43a047", "ret 26,17,6,5 | tinta 1.2 cheia quadrada | #43a047",
          "elipse 20,29,6,6 | tinta 1.2 cheia quadrada | tinta",
          "elipse 29.8,29.8,4.4,4.4 | tinta 1.2 cheia quadrada | tinta"}},
    };
    // Makes a newly added icon fail here until its expected list is written.
    EXPECT_EQ(int(std::size(casos)), Icones::nomes().size());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.icone);
        ASSERT_NE(Icones::pintor(QLatin1String(c.icone)), nullptr);
        // This ink appears in none of the expected lists as a fixed colour, so "tinta" in the log
        // can't be confused with one.
        const QStringList obtido = gravar(QLatin1String(c.icone), QColor(QStringLiteral("#123456")));
        // On failure the whole log is printed, one primitive per line, in a form easy to compare
        // with the table.
        EXPECT_EQ(obtido, c.esperado) << obtido.join('\n').toStdString();
    }
}
