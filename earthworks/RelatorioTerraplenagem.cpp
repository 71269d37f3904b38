/*
 * Presents a finished earthwork result in three ways: a coloured map with one pixel per grid cell,
 * a legend for it, and a workbook with the figures. Map and legend take their scale from the same
 * extremos scan and pass through posicao and corCorteAterro, so a colour means the same depth on
 * both when they are given the same result. A positive difference is ground to cut, a negative one
 * is ground to fill, and NaN marks a cell with no value. The workbook lists the result's numbers
 * and what follows from them.
 */
#include "earthworks/Terraplenagem.h"

#include "formats/Numeros.h"
#include "formats/XlsxSimples.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Terraplenagem {

namespace {

// Stops of the ramp, evenly spaced over [0, 1].
const QColor& parada(int i)
{
    // Index 0 is the deepest fill, 2 the neutral middle and 4 the deepest cut; i is not checked
    // here, and corCorteAterro keeps it within 0 to 4.
    static const QColor pare[5] = {QColor(0x00, 0x00, 0xff), QColor(0x00, 0xc8, 0xff), QColor(0x00, 0xdc, 0x3c),
                                   QColor(0xff, 0xeb, 0x00), QColor(0xff, 0x00, 0x00)};
    return pare[i];
}

// Largest cut and largest fill of the grid's values (0 when there is none).
void extremos(const Resultado& r, double* maxCorte, double* maxAterro)
{
    *maxCorte = 0.0;
    *maxAterro = 0.0;
    for (float v : r.differences) {
        if (std::isnan(v))
            continue;
        if (v > 0)
            *maxCorte = std::max(*maxCorte, static_cast<double>(v));
        else if (v < 0)
            *maxAterro = std::max(*maxAterro, static_cast<double>(-v));
    }
}

// Ramp position of a difference. A value that needs no earthwork, or a side whose maximum is 0, is
// neutral (the middle of the ramp).
double posicao(double v, double maxCorte, double maxAterro)
{
    // Cut and fill are scaled apart, each by its own maximum: with maxima of 4 m cut and 1 m fill,
    // a 2 m cut lands at 0.75 and a 0.5 m fill at 0.25.
    if (v > 0)
        return maxCorte > 0 ? 0.5 + 0.5 * std::min(1.0, v / maxCorte) : 0.5;
    if (v < 0)
        return maxAterro > 0 ? 0.5 - 0.5 * std::min(1.0, -v / maxAterro) : 0.5;
    return 0.5;
}

QFont fonte(int px, int peso)
{
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(peso));
    return f;
}

QList<QVariant> linha(const QString& item, const QVariant& valor, const QString& unidade)
{
    return {item, valor, unidade};
}

} // namespace

QColor corCorteAterro(double t)
{
    // NaN is replaced first because clamp would let it through and the conversion to int below
    // would be undefined.
    t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
    const double x = 4 * t;
    // Four intervals lie between the five stops: 0.6 gives x = 2.4, so stop 2 is moved 40 % of the
    // way to stop 3. At t = 1 the limit of 3 keeps i + 1 valid and w becomes 1, the last stop
    // itself.
    const int i = std::min(3, static_cast<int>(std::floor(x)));
    const double w = x - i;
    const QColor& a = parada(i);
    const QColor& b = parada(i + 1);
    QColor c;
    c.setRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * w),
              static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * w),
              static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * w), 1.0f);
    return c;
}

QImage mapa(const Resultado& resultado)
{
    // At least one pixel each way, so an empty result still yields a valid transparent image.
    const int w = std::max(1, resultado.columns), h = std::max(1, resultado.rows);
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    if (resultado.differences.size() != static_cast<size_t>(resultado.columns) * resultado.rows)
        return img;
    double maxCorte = 0, maxAterro = 0;
    extremos(resultado, &maxCorte, &maxAterro);
    for (int r = 0; r < resultado.rows; ++r) {
        auto* px = reinterpret_cast<QRgb*>(img.scanLine(resultado.rows - 1 - r));
        for (int c = 0; c < resultado.columns; ++c) {
            const float v = resultado.differences[static_cast<size_t>(r) * resultado.columns + c];
            if (std::isnan(v))
                continue;
            // Under 5 mm counts as no earthwork and takes the neutral colour; the cell is still
            // painted, unlike a NaN one.
            const double d = std::abs(v) < 0.005 ? 0.0 : v;
            QColor cor = corCorteAterro(posicao(d, maxCorte, maxAterro));
            cor.setAlphaF(0.85f);
            px[c] = cor.rgba();
        }
    }
    return img;
}

QImage legenda(const Resultado& resultado)
{
    double maxCorte = 0, maxAterro = 0;
    extremos(resultado, &maxCorte, &maxAterro);
    QImage img(520, 250, QImage::Format_ARGB32);
    img.fill(QColor(255, 255, 255, 235));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    p.setFont(fonte(26, 700));
    p.drawText(QRect(16, 8, 490, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CORTE E ATERRO (m)"));
    for (int i = 0; i < 488; ++i) {
        const double u = i / 487.0;
        // The inverse of posicao: u = 0.25 gives half the largest fill, and posicao brings that
        // back to 0.25. When a side's maximum is 0, its whole half is the neutral colour.
        const double v = u < 0.5 ? -(1 - 2 * u) * maxAterro : (2 * u - 1) * maxCorte;
        p.setPen(corCorteAterro(posicao(v, maxCorte, maxAterro)));
        // Through the pixel centres, so the antialiased bar shows each colour whole, as on the map.
        p.drawLine(QPointF(16.5 + i, 60), QPointF(16.5 + i, 105));
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(16, 60, 488, 46);
    p.setFont(fonte(22, 400));
    p.drawText(QRect(16, 112, 160, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("−") + Numeros::br(maxAterro, 2));
    p.drawText(QRect(180, 112, 160, 30), Qt::AlignCenter, QStringLiteral("0"));
    p.drawText(QRect(344, 112, 160, 30), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("+") + Numeros::br(maxCorte, 2));
    p.setPen(QColor(0x15, 0x65, 0xc0));
    p.drawText(QRect(16, 150, 240, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("■ aterro (subir)"));
    p.setPen(QColor(0xc6, 0x28, 0x28));
    p.drawText(QRect(264, 150, 240, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("corte (baixar) ■"));
    p.setPen(Qt::black);
    p.drawText(QRect(16, 190, 490, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Corte %1 m³ · Aterro %2 m³")
                   .arg(Numeros::br(resultado.cutVolume, 0), Numeros::br(resultado.fillVolume, 0)));
    p.end();
    return img;
}

bool escreverXlsx(const QString& path, const Plataforma& plataforma, const Taludes& taludes,
                  const Resultado& resultado, double compactionFactor, double swellPercent,
                  const std::vector<LinhaCAV>& table, QString* error, const std::vector<Estaca>& stakes)
{
    const QString m = QStringLiteral("m"), m2 = QStringLiteral("m²"), m3 = QStringLiteral("m³");
    const QString semTalude = QStringLiteral("sem talude");
    XlsxSimples::Aba resumo;
    resumo.nome = QStringLiteral("Corte e aterro");
    resumo.cabecalho = {QStringLiteral("Item"), QStringLiteral("Valor"), QStringLiteral("Unidade")};
    // Rows go through this reference into resumo, which is copied into abas further down; a row
    // added after that copy would not reach the file.
    auto& l = resumo.linhas;
    l.push_back(linha(QStringLiteral("Cota de projeto (centro)"), plataforma.elevation, m));
    // A level platform has no fall direction, so both lines are left out.
    if (plataforma.slopePercent != 0.0) {
        l.push_back(linha(QStringLiteral("Caimento da plataforma"), plataforma.slopePercent, QStringLiteral("%")));
        l.push_back(linha(QStringLiteral("Direção da descida"), plataforma.directionDeg, QStringLiteral("graus")));
    }
    l.push_back(linha(QStringLiteral("Talude de corte (H:V)"),
                      taludes.enabled ? QVariant(taludes.cutHV) : QVariant(semTalude), QString()));
    l.push_back(linha(QStringLiteral("Talude de aterro (H:V)"),
                      taludes.enabled ? QVariant(taludes.fillHV) : QVariant(semTalude), QString()));
    l.push_back(linha(QStringLiteral("Área da plataforma"), resultado.platformArea, m2));
    l.push_back(linha(QStringLiteral("Terreno na plataforma — mínima"), resultado.terrainMin, m));
    l.push_back(linha(QStringLiteral("Terreno na plataforma — média"), resultado.terrainMean, m));
    l.push_back(linha(QStringLiteral("Terreno na plataforma — máxima"), resultado.terrainMax, m));
    l.push_back(linha(QStringLiteral("Volume de corte (no corte)"), resultado.cutVolume, m3));
    l.push_back(linha(QStringLiteral("Volume de aterro (compactado)"), resultado.fillVolume, m3));
    l.push_back(linha(QStringLiteral("Fator de compactação"), compactionFactor, QString()));
    // Fill is measured compacted: 100 m³ of it at a factor of 1.25 need 125 m³ of cut, and with
    // 150 m³ cut the balance below is +25.
    l.push_back(linha(QStringLiteral("Corte necessário para o aterro"), resultado.fillVolume * compactionFactor, m3));
    l.push_back(linha(QStringLiteral("Saldo (+ sobra / − falta)"),
                      resultado.cutVolume - compactionFactor * resultado.fillVolume, m3));
    l.push_back(linha(QStringLiteral("Empolamento"), swellPercent, QStringLiteral("%")));
    // A swell of 30 % turns 100 m³ in the cut into 130 m³ to haul.
    l.push_back(linha(QStringLiteral("Volume de corte solto (transporte)"),
                      (1 + swellPercent / 100) * resultado.cutVolume, m3));
    l.push_back(linha(QStringLiteral("Área de corte"), resultado.cutArea, m2));
    l.push_back(linha(QStringLiteral("Área de aterro"), resultado.fillArea, m2));
    // These maxima come from platform cells alone, while the map's scale also reads the slope
    // cells, so the legend can show larger figures.
    l.push_back(linha(QStringLiteral("Altura máxima de corte"), resultado.maxCut, m));
    l.push_back(linha(QStringLiteral("Altura máxima de aterro"), resultado.maxFill, m));
    if (resultado.areaWithoutTerrain > 0)
        l.push_back(linha(QStringLiteral("Plataforma fora do MDT (não calculada)"), resultado.areaWithoutTerrain, m2));
    l.push_back(linha(QStringLiteral("Célula da grade"), resultado.cellSize, m));

    std::vector<XlsxSimples::Aba> abas{resumo};
    // The optional sheets are left out when they have no rows, instead of being written empty.
    if (!table.empty()) {
        XlsxSimples::Aba cav;
        cav.nome = QStringLiteral("Cota-área-volume");
        cav.cabecalho = {QStringLiteral("Cota (m)"), QStringLiteral("Área (m²)"), QStringLiteral("Área (ha)"),
                         QStringLiteral("Volume (m³)")};
        for (const LinhaCAV& c : table)
            cav.linhas.push_back({c.elevation, c.area, c.area / 10000.0, c.volume});
        abas.push_back(cav);
    }
    if (!stakes.empty()) {
        XlsxSimples::Aba est;
        est.nome = QStringLiteral("Estacas");
        est.cabecalho = {QStringLiteral("Estaca"),      QStringLiteral("E (m)"),
                         QStringLiteral("N (m)"),       QStringLiteral("Terreno (m)"),
                         QStringLiteral("Projeto (m)"), QStringLiteral("Baixar - corte (m)"),
                         QStringLiteral("Subir - aterro (m)"), QStringLiteral("Marcação")};
        // One signed difference fills two columns without signs: -0.30 gives 0 to lower and 0.30
        // to raise.
        for (const Estaca& e : stakes)
            est.linhas.push_back({e.name, e.position.x(), e.position.y(), e.terrain, e.design,
                                  std::max(0.0, e.difference), e.difference < 0 ? -e.difference : 0.0,
                                  textoEstaca(e.difference)});
        abas.push_back(est);
    }
    return XlsxSimples::escrever(path, abas, error);
}

} // namespace Terraplenagem
