// Plot split on the sample farm: the planned road axis picked as the cut line across T-04.
#include "Demo.h"

namespace {

int indiceDaCamada(DemoContexto& ctx, const QString& camada)
{
    const HostSim::SimDesenho& d = ctx.desenho();
    for (int i = 0; i < d.polylineCount(); ++i)
        if (d.polylineLayer(i) == camada)
            return i;
    ctx.falhar(QStringLiteral("nenhuma polilinha na camada %1").arg(camada));
}

QPointF posicaoDoNome(DemoContexto& ctx, const QString& nome, const QString& camada)
{
    for (const KorvTexto& t : ctx.desenho().textosDaCamada(camada))
        if (t.texto == nome)
            return t.posicao;
    ctx.falhar(QStringLiteral("texto %1 não encontrado na camada %2").arg(nome, camada));
}

} // namespace

void demoDividirTalhao(DemoContexto& ctx)
{
    ctx.detalhe(ctx.areaDoTalhao(QStringLiteral("T-04")));
    const QString talhoes = QStringLiteral("TALHÕES");
    const int estrada = indiceDaCamada(ctx, QStringLiteral("EIXO VIÁRIO"));
    ctx.rodarComando(QStringLiteral("DIVIDIRTALHAO"));
    ctx.clicarDentro(posicaoDoNome(ctx, QStringLiteral("T-04"), talhoes), talhoes);
    // Enter without clicking: the cut line is a polyline of the drawing.
    ctx.desenharLinha({});
    ctx.responderPergunta(true);
    ctx.clicarPolilinha(estrada);
    ctx.log(ctx.host.ultimaMensagem());
}
