// Earthworks and the land-use table on the sample farm. No command reaches them: the step calls the
// library directly, lays the cut-and-fill map over the drawing and writes the reports and pictures.
#include "Demo.h"

#include "earthworks/LandUse.h"
#include "earthworks/Terraplenagem.h"
#include "plots/Talhoes.h"
#include "spatial/Espacial.h"

#include <QImage>
#include <QPolygonF>

namespace {

// Turns the points of the layer PONTOS COTADOS into the terrain model, each point's cota serving
// as its height. Points on other layers never reach the model, and the second argument of gerarMdt
// stays empty.
Terreno::Mdt terrenoDaFazenda(HostSim::SimDesenho& d)
{
    std::vector<Terreno::Ponto3> pts;
    for (const KorvPonto& p : d.pontosDaCamada(QStringLiteral("PONTOS COTADOS")))
        pts.push_back({p.posicao.x(), p.posicao.y(), p.cota});
    return Terreno::gerarMdt(pts, {});
}

// A 160 x 100 m shed platform around the centre of the first plot, the longer side east-west.
Terraplenagem::Plataforma plataformaNoTalhao(HostSim::SimDesenho& d)
{
    const auto talhoes = d.polilinhasDaCamada(QString::fromUtf8("TALHÕES"));
    // Needs at least one polyline on the layer, since front() has nothing to return on an empty
    // list.
    const Espacial::Caixa c = Espacial::caixaDe(talhoes.front().pontos);
    // This is the middle of the bounding box, not the centroid, so in a strongly concave plot it
    // may fall outside the outline.
    const QPointF m((c.minX + c.maxX) / 2, (c.minY + c.maxY) / 2);
    Terraplenagem::Plataforma pl;
    // The corners run counter-clockwise from the south-west and the first is not repeated. With m
    // at (1000, 2000) they go from (920, 1950) to (1080, 2050). The elevation is left to the
    // caller.
    pl.outline = {m + QPointF(-80, -50), m + QPointF(80, -50), m + QPointF(80, 50), m + QPointF(-80, 50)};
    pl.slopePercent = 0.5;      // drains southwards
    // Counted counter-clockwise from east, 270 points south; read as a compass bearing it would
    // point west.
    pl.directionDeg = 270;
    return pl;
}

// Works in a fixed order: the balance elevation comes first, the volumes and stakes follow from
// it, and the workbook, the pictures and the drawing reuse those same results.
void terraplenagem(DemoContexto& ctx)
{
    HostSim::SimDesenho& d = ctx.desenho();
    const Terreno::Mdt mdt = terrenoDaFazenda(d);
    Terraplenagem::Plataforma pl = plataformaNoTalhao(d);
    // The platform with its batters and the stakes around it.
    ctx.detalhe(QPolygonF(QVector<QPointF>(pl.outline.begin(), pl.outline.end()))
                    .boundingRect()
                    .adjusted(-60, -60, 60, 60));
    const Terraplenagem::Taludes taludes{true, 1.5, 2.0};
    const double compactacao = 1.25;
    double cota = 0;
    // Gives the platform a height before the search, halfway up the terrain: 480 and 500 give 490.
    // The value found replaces it below.
    pl.elevation = (mdt.cotaMin + mdt.cotaMax) / 2;
    QString motivo;
    if (!Terraplenagem::cotaEquilibrio(mdt, pl, taludes, compactacao, &cota, 0, &motivo))
        ctx.falhar(QStringLiteral("a plataforma da demonstração não se equilibra no terreno: ") + motivo);
    // Has to be set before calcular, gradeEstacas and escreverXlsx, which take the platform as it
    // stands; otherwise they would work with the provisional height.
    pl.elevation = cota;
    const auto r = Terraplenagem::calcular(mdt, pl, taludes, 0, true);
    const auto cav = Terraplenagem::cotaAreaVolume(mdt, pl.outline, 0.5, 0);
    const auto estacas = Terraplenagem::gradeEstacas(mdt, pl, Terraplenagem::espacamentoSugerido(pl.outline));
    ctx.log(QStringLiteral("plataforma: cota de equilíbrio %1 m, corte %2 m³, aterro %3 m³, %4 estacas")
                .arg(QString::number(cota, 'f', 2), QString::number(r.cutVolume, 'f', 0),
                     QString::number(r.fillVolume, 'f', 0))
                .arg(estacas.size()));
    QString erro;
    // The workbook gets the same compactacao that went into the balance, so the report and the
    // elevation rest on one factor.
    if (!Terraplenagem::escreverXlsx(ctx.arquivoDeSaida(QStringLiteral("terraplenagem.xlsx")), pl, taludes, r,
                                     compactacao, 30, cav, &erro, estacas))
        ctx.falhar(erro);
    const QImage mapa = Terraplenagem::mapa(r);
    const QImage legenda = Terraplenagem::legenda(r);
    const QString falha = QStringLiteral("não foi possível gravar as figuras da terraplenagem");
    ctx.gravarPng(QStringLiteral("terraplenagem-mapa.png"), mapa, falha);
    ctx.gravarPng(QStringLiteral("terraplenagem-legenda.png"), legenda, falha);
    // The map over its grid, its outline and the stakes, so the step's picture shows them.
    const QString camada = QStringLiteral("TERRAPLENAGEM");
    d.adicionarCamada(camada, QColor("#ff6f00"));
    // The picture is centred on the grid and sized in ground units, so that each cell covers its
    // own terrain: 100 columns of 2 m cells span 200 m.
    d.addImage(mapa, r.grid.center(), r.columns * r.cellSize, r.rows * r.cellSize, camada);
    std::vector<QPointF> anel = pl.outline;
    // The outline holds each corner once; repeating the first ends the ring where it began and
    // includes the west side.
    anel.push_back(anel.front());
    d.adicionarPolilinha(anel, camada);
    std::vector<KorvTexto> textos;
    for (const auto& e : estacas) {
        KorvTexto t;
        t.texto = e.name + QLatin1Char(' ') + Terraplenagem::textoEstaca(e.difference);
        t.posicao = e.position;
        t.altura = 2.5;
        t.camada = camada;
        textos.push_back(t);
    }
    d.addTexts(textos);
    d.fecharLote();
}

// The sample farm has no perimeter layer: the step draws one around everything, then lists the
// plots, the protection strip, the legal reserve and the roads as features.
void usoDoSolo(DemoContexto& ctx)
{
    HostSim::SimDesenho& d = ctx.desenho();
    // The box is gathered before the perimeter is drawn, so the perimeter does not widen itself.
    Espacial::Caixa tudo;
    for (int i = 0; i < d.polylineCount(); ++i)
        for (const QPointF& p : d.polylinePoints(i))
            tudo.incluir(p);
    const Espacial::Caixa c = tudo.ampliada(50);
    const QString perimetro = QString::fromUtf8("PERÍMETRO");
    d.adicionarPolilinha({{c.minX, c.minY}, {c.maxX, c.minY}, {c.maxX, c.maxY}, {c.minX, c.maxY}, {c.minX, c.minY}},
                         perimetro, QColor("#e53935"));
    d.fecharLote();

    // Filled after the perimeter has been added, so that its layer and polyline are part of the
    // input.
    UsageTable::Input in;
    in.layers = d.layers();
    for (const QString& l : in.layers)
        if (d.isLayerVisible(l))
            in.layersOn << l;
    // Polylines on hidden layers go in too, each with its layer name; layersOn separately says
    // which layers are visible.
    for (int i = 0; i < d.polylineCount(); ++i)
        in.polylines.push_back({d.polylinePoints(i), d.polylineLayer(i)});
    // Each entry is a name and a colour with a tab between them.
    const auto feicoes = UsageTable::fromSettings({QString::fromUtf8("Talhões\t#f9a825"), QStringLiteral("APP\t#00897b"),
                                                   QStringLiteral("Estradas\t#90a4ae")});
    const UsageTable::Result r = UsageTable::compute(in, feicoes);
    for (const QString& linha : UsageTable::summary(r))
        ctx.log(QStringLiteral("uso do solo: %1").arg(linha));
    UsageTable::Options o;
    o.title = QString::fromUtf8("Quadro de Uso e Ocupação do Solo");
    o.subtitle = QString::fromUtf8("Fazenda de demonstração — SIRGAS 2000 / UTM 22S");
    o.showCount = true;
    o.showPercent = true;
    QString erro;
    if (!UsageTable::writeXlsx(ctx.arquivoDeSaida(QStringLiteral("uso-do-solo.xlsx")), r, o, &erro))
        ctx.falhar(erro);
    ctx.gravarPng(QStringLiteral("uso-do-solo.png"), UsageTable::renderPng(r, o),
                  QStringLiteral("não foi possível gravar a figura do uso do solo"));
}

} // namespace

// The order matters: the platform outline drawn by the first part is already among the polylines
// that the second one measures and passes to the land-use table.
void demoTerraplenagem(DemoContexto& ctx)
{
    terraplenagem(ctx);
    usoDoSolo(ctx);
}
