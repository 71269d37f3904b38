// The drawing as a picture: layer colours and visibility, fills with alpha, dashed reference lines,
// texts by alignment, images by centre and size, fitted to the extent.
#include "tests/host_sim/SimNoTeste.h"

#include <QTemporaryDir>

#include <cmath>

using HostSim::SimDesenho;

namespace {

// A 0..100 square frame on a 500 × 500 picture: 3 % margin on each side.
constexpr int kLado = 500;
// Drawing units to pixels: 100 units plus a 3-unit margin on both sides make 106, so one unit is
// about 4.72 pixels.
const double kEscala = kLado / 106.0;

QPoint px(double x, double y)
{
    // y is flipped because picture rows grow downward while northing grows upward: (0, 0) maps to
    // pixel (14, 486) and (50, 50) to (250, 250).
    return {int(std::lround((x + 3) * kEscala)), int(std::lround((103 - y) * kEscala))};
}

void moldura(SimDesenho& d)
{
    // The frame pins the extent to 0..100. Without it the picture would be fitted to whatever else
    // is drawn and px() would point at the wrong pixels.
    d.adicionarCamada("MOLDURA", Qt::black);
    d.adicionarPolilinha({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, "MOLDURA");
}

int contar(const QImage& img, const QRect& r, const std::function<bool(QColor)>& f)
{
    int n = 0;
    // Clipping first keeps pixelColor inside the image when a caller's rectangle sticks out.
    // QRect's right and bottom are the last pixels included, hence the <= in the loops.
    const QRect a = r.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (f(img.pixelColor(x, y)))
                ++n;
    return n;
}

bool perto(const QColor& a, const QColor& b, int tol = 40)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol
           && std::abs(a.blue() - b.blue()) <= tol;
}

bool escuro(const QColor& c)
{
    // Black blended half and half with white gives about 128 and is not counted, so faint
    // antialiased edges do not pass for ink.
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

} // namespace

TEST(SimDesenhoRender, CoresDasCamadasVisibilidadeEHachuraComAlfa)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    moldura(d);
    d.adicionarCamada("ESTRADA", QColor("#d32f2f"));
    d.adicionarPolilinha({{10, 80}, {90, 80}}, "ESTRADA");
    d.adicionarCamada("OCULTA", QColor("#00c853"), false);
    d.adicionarPolilinha({{10, 60}, {90, 60}}, "OCULTA");
    d.addHatches({KorvHachura{{{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}}, "APP", QColor(0, 0, 255, 64)}});
    d.addLines({KorvLinha{{{60, 20}, {90, 20}}, "ESTRADA", QColor("#1565c0"), 1}}); // own colour over the layer's

    const QImage img = d.renderizar(QSize(kLado, kLado));
    ASSERT_EQ(img.size(), QSize(kLado, kLado));
    // Seven pixel rows around the line, from x = 20 to 80 so that neither its ends nor the frame
    // come in; that is 285 columns, well above the 100 matching pixels asked for.
    const QRect faixa(px(20, 80) - QPoint(0, 3), px(80, 80) + QPoint(0, 3));
    EXPECT_GT(contar(img, faixa, [](QColor c) { return perto(c, QColor("#d32f2f")); }), 100);
    EXPECT_EQ(contar(img, img.rect(), [](QColor c) { return perto(c, QColor("#00c853"), 60); }), 0);

    // 64/255 of blue over white.
    const QColor hachura = img.pixelColor(px(25, 25));
    // White keeps 1 - 64/255 of its red and green, which is 191, while blue stays at 255.
    EXPECT_NEAR(hachura.red(), 191, 3);
    EXPECT_NEAR(hachura.green(), 191, 3);
    EXPECT_EQ(hachura.blue(), 255);
    const QRect azul(px(65, 20) - QPoint(0, 3), px(85, 20) + QPoint(0, 3));
    EXPECT_GT(contar(img, azul, [](QColor c) { return perto(c, QColor("#1565c0")); }), 40);
    EXPECT_EQ(contar(img, azul, [](QColor c) { return perto(c, QColor("#d32f2f")); }), 0);
}

TEST(SimDesenhoRender, LinhaDeReferenciaTracejada)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    moldura(d);
    d.addLines({KorvLinha{{{10, 70}, {90, 70}}, "A", Qt::black, 1}, KorvLinha{{{10, 30}, {90, 30}}, "B", Qt::black, 2}});
    const QImage img = d.renderizar(QSize(kLado, kLado));
    // Counts changes between dark and light along one pixel row. The scan starts inside the line,
    // so a solid line gives one change and a dashed one about two per dash.
    auto trocas = [&](double y) {
        int n = 0;
        bool antes = false;
        for (int x = px(15, y).x(); x < px(85, y).x(); ++x) {
            const bool agora = escuro(img.pixelColor(x, px(0, y).y()));
            n += agora != antes;
            antes = agora;
        }
        return n;
    };
    EXPECT_LE(trocas(70), 2);   // solid
    EXPECT_GE(trocas(30), 20);  // dashed
}

TEST(SimDesenhoRender, TextoAlinhadoPeloCodigoEComAlturaNaEscala)
{
    struct Caso {
        int alH, alV;
        bool esquerda, direita, acima, abaixo; // ink on each side of the anchor
    };
    const Caso casos[] = {
        {0, 0, false, true, true, false}, // left, baseline: up and to the right
        {1, 2, true, true, true, true},   // centred on the anchor
        {2, 3, true, false, false, true}, // right, top: down and to the left
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.alH << "," << c.alV);
        SimDesenho d;
        SimNoTeste::ligar(d);
        moldura(d);
        d.addTexts({KorvTexto{"TALHOES", {50, 50}, 6.0, 0.0, "ROTULOS", Qt::black, c.alH, c.alV}});
        const QImage img = d.renderizar(QSize(kLado, kLado));
        const QPoint a = px(50, 50);
        // At 4.72 pixels per unit the height is 28 pixels and the side reach 188, which stays
        // inside the frame at pixels 14 and 486, so its black outline is not counted as ink.
        const int alto = int(6 * kEscala), largo = int(40 * kEscala);
        const auto tinta = [&](QRect r) { return contar(img, r, escuro) > 5; };
        // The strips stop or start 2 pixels from the anchor so that an edge pixel of a glyph on
        // the anchor line does not count for the wrong side.
        EXPECT_EQ(tinta(QRect(a.x() - largo, a.y() - alto, largo - 2, 2 * alto)), c.esquerda);
        EXPECT_EQ(tinta(QRect(a.x() + 2, a.y() - alto, largo, 2 * alto)), c.direita);
        EXPECT_EQ(tinta(QRect(a.x() - largo, a.y() - alto, 2 * largo, alto - 2)), c.acima);
        EXPECT_EQ(tinta(QRect(a.x() - largo, a.y() + 2, 2 * largo, alto)), c.abaixo);
        // Nothing far above the anchor: the cap height is the text height.
        EXPECT_FALSE(tinta(QRect(a.x() - largo, a.y() - 3 * alto, 2 * largo, alto)));
    }
}

TEST(SimDesenhoRender, ImagemPeloCentroETamanhoEMarcadores)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    moldura(d);
    QImage mapa(8, 4, QImage::Format_RGB32);
    mapa.fill(QColor("#ff00ff"));
    d.addImage(mapa, {30, 70}, 40, 20, "MAPA");
    d.addMarkers({KorvMarcador{"A-01", {75, 25}, 0.0, "AMOSTRAS", QColor("#ff9800"), 6.0, 4.0, 1}});
    const QImage img = d.renderizar(QSize(kLado, kLado));
    const auto magenta = [](QColor c) { return perto(c, QColor("#ff00ff"), 10); };
    EXPECT_TRUE(magenta(img.pixelColor(px(30, 70))));
    // The image covers x 10 to 50 and y 60 to 80. This point lies 1.5 units inside the south-west
    // corner; the two below lie 1.5 units outside the left and bottom edges.
    EXPECT_TRUE(magenta(img.pixelColor(px(11.5, 61.5))));
    EXPECT_FALSE(magenta(img.pixelColor(px(8.5, 70))));   // left of its 40-unit width
    EXPECT_FALSE(magenta(img.pixelColor(px(30, 58.5))));  // below its 20-unit height
    EXPECT_TRUE(perto(img.pixelColor(px(75, 25)), QColor("#ff9800"), 10));
}

TEST(SimDesenhoRender, AjustaAExtensaoEmCoordenadasUtmEGravaPng)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    d.adicionarCamada("TALHÕES", QColor("#2e7d32"));
    d.adicionarPolilinha({{600000, 7400000}, {601000, 7400000}, {601000, 7400500}, {600000, 7400500}, {600000, 7400000}},
                         "TALHÕES");
    QTemporaryDir dir;
    const QString png = dir.filePath("fazenda.png");
    QString erro;
    ASSERT_TRUE(d.salvarPng(png, QSize(800, 600), &erro)) << erro.toStdString();
    QImage img;
    ASSERT_TRUE(img.load(png));
    ASSERT_EQ(img.size(), QSize(800, 600));
    // The outline spans the width (less the margins) in its layer colour.
    int esquerda = img.width(), direita = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (perto(img.pixelColor(x, y), QColor("#2e7d32"), 30)) {
                esquerda = std::min(esquerda, x);
                direita = std::max(direita, x);
            }
    // The 1000-unit width, not the height, limits the fit in an 800 by 600 picture. A 3 % margin
    // is 30 units of 1060, about 23 pixels, so the outline should run from about 23 to 777.
    EXPECT_LT(esquerda, 40);
    EXPECT_GT(direita, 760);
}
