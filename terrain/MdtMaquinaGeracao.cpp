// One run of the machine-elevation tool: smoothing, model, rasters, slope, and its report texts.
#include "terrain/MdtMaquina.h"

#include "formats/Numeros.h"

namespace MdtMaquina {

// Both ends count: zone 17 gives code 31977 and zone 25 gives 31985.
bool fusoAceito(int fuso)
{
    return fuso >= kFusoMin && fuso <= kFusoMax;
}

QString textoSistema(int fuso)
{
    // Zero or less must be tested first, since fusoAceito rejects those values too and the text
    // would then report an unknown zone as a refused one.
    if (fuso <= 0)
        return QStringLiteral("Float32 · 1 banda · SIRGAS 2000 / UTM (o fuso do desenho será pedido ao gerar) · "
                              "sem dado = -9999");
    if (!fusoAceito(fuso))
        return QStringLiteral("Float32 · 1 banda · o fuso %1 do desenho não é um fuso UTM sul do SIRGAS 2000 "
                              "(de 17 a 25): o GeoTIFF será recusado · sem dado = -9999")
            .arg(fuso);
    return QStringLiteral("Float32 · 1 banda · SIRGAS 2000 / UTM %1S · sem dado = -9999").arg(fuso);
}

Geracao gerar(std::vector<Terreno::Ponto3> pontos, const OpcoesGeracao& opcoes)
{
    Geracao g;
    // The raw points are moved only when smoothing is off; from here on everything is built from
    // g.pontos.
    g.pontos = opcoes.suavizar ? suavizar(pontos, opcoes.raio) : std::move(pontos);
    Terreno::OpcoesMdt op;
    op.ladoMaximo = opcoes.ladoMaximo;
    g.mdt = Terreno::gerarMdt(g.pontos, op);
    // The model itself is not clipped (op.recorte stays unset); the plot outlines act only here,
    // on the cells sampled.
    g.altitude = amostrar(g.mdt, opcoes.talhoes, opcoes.pixel);
    // Without any elevation cell the optional stays empty, so readers must test it before use.
    if (opcoes.declividade && g.altitude.nComDado > 0)
        g.declividade = declividade(g.altitude);
    return g;
}

Terreno::Mdt modeloDasCurvas(const Geracao& g, const OpcoesGeracao& opcoes)
{
    if (opcoes.talhoes.empty())
        return g.mdt;
    // g.pontos already holds the smoothed elevations, so they are triangulated again as they are,
    // with the same side limit plus the clip.
    Terreno::OpcoesMdt op;
    op.ladoMaximo = opcoes.ladoMaximo;
    op.recorte = opcoes.talhoes;
    return Terreno::gerarMdt(g.pontos, op);
}

QString resumo(const Geracao& g, const Relato& r)
{
    const Grade& a = g.altitude;
    const qint64 total = qint64(a.colunas) * a.linhas;
    QString texto = QStringLiteral("<b>MDT:</b> %1 × %2 pixels de %3 m · <b>%4 ha</b> com dado · cotas %5 a %6 m")
                        .arg(a.colunas)
                        .arg(a.linhas)
                        .arg(Numeros::br(a.pixel, 1), Numeros::br(a.nComDado * a.pixel * a.pixel / 10000.0, 2),
                             Numeros::br(a.zMin, 2), Numeros::br(a.zMax, 2));
    // Fewer cells with data than the total also means the total is above zero, so the division
    // holds: 750 of 1000 cells gives 25% without data.
    if (r.retangulo && a.nComDado < total)
        texto += QStringLiteral(" · %1% sem dado").arg(Numeros::br(double(total - a.nComDado) / total * 100, 1));
    if (g.declividade && g.declividade->nComDado > 0)
        texto += QStringLiteral(" · declividade até %1%").arg(Numeros::br(g.declividade->zMax, 1));
    // Zero contours are still reported; only -1 leaves the item out.
    if (r.curvas >= 0)
        texto += QStringLiteral(" · %1 curvas").arg(r.curvas);
    if (!r.gravados.isEmpty()) {
        // The summary is rich text, so a path holding & or < must be escaped to show as written.
        QStringList escapados;
        for (const QString& p : r.gravados)
            escapados << p.toHtmlEscaped();
        texto += QStringLiteral("<br>Gravado: ") + escapados.join(QStringLiteral(" · "));
    }
    return texto;
}

QString mensagem(const Geracao& g, const Relato& r)
{
    const Grade& a = g.altitude;
    // The strings go in through one arg call, which replaces them in a single pass, so a %1 inside
    // a path stays as it is.
    return QStringLiteral("MDT das Cotas da Máquina — %1 × %2 pixels (%3 m), cotas %4 a %5 m%6%7")
        .arg(a.colunas)
        .arg(a.linhas)
        .arg(Numeros::br(a.pixel, 1), Numeros::br(a.zMin, 2), Numeros::br(a.zMax, 2),
             r.gravados.isEmpty() ? QString() : QStringLiteral("; GeoTIFF: ") + r.gravados.join(QStringLiteral(", ")),
             r.camadas.isEmpty() ? QString() : QStringLiteral("; camadas: ") + r.camadas.join(QStringLiteral(", ")));
}

} // namespace MdtMaquina
