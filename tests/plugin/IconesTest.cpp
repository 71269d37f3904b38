// Icon painters: fixed colours stay, ink parts follow the ink, the painter's state is left untouched.
#include <gtest/gtest.h>

#include "plugin/Icones.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

namespace {

constexpr int kEscala = 4; // pixels per box unit

QImage pintar(Icones::Pintor pintor, const QColor& tinta)
{
    QImage img(40 * kEscala, 40 * kEscala, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(kEscala, kEscala);
    pintor(p, tinta);
    p.end();
    return img;
}

QRgb pixel(const QImage& img, QPointF caixa)
{
    return img.pixel(int(caixa.x() * kEscala), int(caixa.y() * kEscala));
}

struct Caso {
    const char* icone;
    QPointF pontoDeTinta;  // drawn opaque in ink
    QPointF pontoDeCor;    // drawn in a fixed colour
    const char* cor;       // that colour when it is opaque there, else null
};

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
    ASSERT_EQ(nomes.size(), 11);
    EXPECT_EQ(nomes.removeDuplicates(), 0);
    for (const Caso& c : kCasos)
        EXPECT_TRUE(nomes.contains(QLatin1String(c.icone))) << c.icone;
    for (const QString& n : nomes)
        EXPECT_NE(Icones::pintor(n), nullptr) << n.toStdString();
    EXPECT_EQ(Icones::pintor(QStringLiteral("infoblock")), nullptr);
    EXPECT_EQ(Icones::pintor(QString()), nullptr);
}

TEST(Icones, TintaMudaSoAsPartesDesenhadasComTinta)
{
    const QColor tintaA(Qt::black);
    const QColor tintaB(QStringLiteral("#ff00ff"));
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.icone);
        Icones::Pintor pintor = Icones::pintor(QLatin1String(c.icone));
        ASSERT_NE(pintor, nullptr);
        const QImage a = pintar(pintor, tintaA);
        const QImage b = pintar(pintor, tintaB);

        EXPECT_EQ(QColor(pixel(a, c.pontoDeTinta)), tintaA);
        EXPECT_EQ(QColor(pixel(b, c.pontoDeTinta)), tintaB);

        EXPECT_EQ(pixel(a, c.pontoDeCor), pixel(b, c.pontoDeCor));
        EXPECT_NE(pixel(a, c.pontoDeCor), QColor(Qt::white).rgb());
        if (c.cor) {
            EXPECT_EQ(QColor(pixel(a, c.pontoDeCor)).name(), QString::fromLatin1(c.cor));
        }

        int diferentes = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                diferentes += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_GT(diferentes, 0);
    }
}

TEST(Icones, EstadoDoPintorRestaurado)
{
    QImage img(80, 80, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const QPen caneta(QColor(10, 20, 30), 3.5, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin);
    const QBrush pincel(QColor(1, 2, 3, 4), Qt::Dense3Pattern);
    QTransform t;
    t.translate(3, 5).scale(2, 2);
    p.setPen(caneta);
    p.setBrush(pincel);
    p.setTransform(t);
    p.setOpacity(0.7);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QString& nome : Icones::nomes()) {
        SCOPED_TRACE(nome.toStdString());
        Icones::pintor(nome)(p, Qt::darkBlue);
        EXPECT_EQ(p.pen(), caneta);
        EXPECT_EQ(p.brush(), pincel);
        EXPECT_EQ(p.transform(), t);
        EXPECT_DOUBLE_EQ(p.opacity(), 0.7);
        EXPECT_FALSE(p.testRenderHint(QPainter::Antialiasing));
    }
}
