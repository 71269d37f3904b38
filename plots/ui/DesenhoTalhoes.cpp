/*
 * Turns a drawing's polylines and texts into plots and keeps the records stored with it. Closed
 * polylines of one layer and the texts that pass the assembly filter go to Talhoes::montar.
 * Nothing is cached here, so each call scans the drawing again and shows it as it is at that
 * moment. The stored records travel as a pair, read and written together under two fixed keys.
 */
#include "plots/ui/DesenhoTalhoes.h"

#include "host_sdk/KorvDesenho.h"
#include "host_sdk/KorvHost.h"

QStringList camadasDasFechadas(const KorvDesenho* d)
{
    QStringList camadas;
    const int n = d->polylineCount();
    for (int i = 0; i < n; ++i) {
        if (!Talhoes::poliFechada(d->polylinePoints(i)))
            continue;
        const QString c = d->polylineLayer(i);
        if (!camadas.contains(c))
            camadas << c;
    }
    return camadas;
}

std::vector<std::vector<QPointF>> fechadasDaCamada(const KorvDesenho* d, const QString& camada)
{
    std::vector<std::vector<QPointF>> aneis;
    const int n = d->polylineCount();
    for (int i = 0; i < n; ++i) {
        if (d->polylineLayer(i) != camada)
            continue;
        std::vector<QPointF> p = d->polylinePoints(i);
        if (Talhoes::poliFechada(p))
            aneis.push_back(std::move(p));
    }
    return aneis;
}

std::vector<Talhoes::Texto> textosDaMontagem(const KorvDesenho* d)
{
    std::vector<Talhoes::Texto> textos;
    for (const KorvTexto& t : d->texts())
        if (Talhoes::textoEntraNaMontagem(t.camada, t.texto))
            textos.push_back({t.texto, t.posicao});
    return textos;
}

std::vector<Talhoes::Talhao> talhoesDoDesenho(const KorvDesenho* d, const QString& camada)
{
    return Talhoes::montar(fechadasDaCamada(d, camada), textosDaMontagem(d));
}

namespace {

// Stored records are found by these keys alone: after a rename, what a drawing holds under the old
// key is no longer read.
const QString kChave = QStringLiteral("vindraTalhoes");
const QString kChaveCamadas = QStringLiteral("vindraTalhoesCamadas");

} // namespace

Talhoes::Guardados guardadosDoDesenho(const KorvDesenho* d)
{
    return {d->readData(kChave), d->readData(kChaveCamadas)};
}

void gravarGuardados(KorvDesenho* d, const Talhoes::Guardados& g)
{
    // Both objects are replaced whole, so a caller must start from a fresh guardadosDoDesenho, or
    // it drops what another window stored meanwhile.
    d->writeData(kChave, g.geral);
    d->writeData(kChaveCamadas, g.porCamada);
}

QStringList camadasDeTalhoesOuAviso(KorvHost* host, const KorvDesenho* d, const QString& titulo,
                                    const QString& aviso)
{
    const QStringList camadas = Talhoes::camadasDeTalhoes(camadasDasFechadas(d));
    if (camadas.isEmpty())
        host->information(nullptr, titulo, aviso);
    return camadas;
}
