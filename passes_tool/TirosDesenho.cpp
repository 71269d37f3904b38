/*
 * Draws the calculated plans into the drawing on a fixed set of result layers, replacing those of
 * an earlier run. The drawing function first brings the plans up to date and removes the old
 * layers, then fills a batch with boundaries, planting rows, headland lines, passes and base
 * lines. The batch creates layers in the drawing as it goes but holds lines and texts back, so
 * they are added together at the end, followed by one commit and the summary message.
 */
#include "passes_tool/TirosDesenho.h"

#include "host_sdk/KorvHost.h"
#include "passes_tool/TirosDialogo.h"
#include "passes_tool/TirosRecalculo.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace FerramentaTiros {

namespace {

// These names identify the layers when they are coloured, filled and removed. The final messages
// spell some of them out as literal text, so a rename has to be made there too.
const QString kLimite = QStringLiteral("LIMITE DE TRABALHO");
const QString kPlantio = QStringLiteral("LINHAS DE PLANTIO");
const QString kLinhasCabeceira = QStringLiteral("LINHAS DE CABECEIRA");
const QString kTiros = QStringLiteral("TIROS");
const QString kCabeceira = QStringLiteral("CABECEIRA");
const QString kLinhaBase = QStringLiteral("LINHA-BASE");

const char* corDe(const QString& camada)
{
    if (camada == kLimite)
        return "#fdd835";
    if (camada == kPlantio)
        return "#e57373";
    if (camada == kTiros)
        return "#4fc3f7";
    if (camada == kLinhaBase)
        return "#00e5ff";
    return "#ffb74d"; // both headland layers
}

// Collects lines, creating each layer at its first line (or at once when `jaCriar`).
class Lote {
public:
    // The drawing is borrowed, not owned, and must outlive the batch.
    explicit Lote(KorvDesenho* d) : d_(d) {}

    void criar(const QString& camada)
    {
        // Remembers only layers made through this batch, so old result layers must be removed
        // before the first call.
        if (criadas_.contains(camada))
            return;
        d_->addLayer(camada, QColor(QString::fromLatin1(corDe(camada))));
        criadas_ << camada;
    }

    void linha(const std::vector<QPointF>& pontos, const QString& camada, int estilo)
    {
        criar(camada);
        KorvLinha k;
        k.pontos = pontos;
        k.camada = camada;
        k.cor = QColor(QString::fromLatin1(corDe(camada)));
        k.estilo = estilo;
        linhas.push_back(std::move(k));
    }

    // Unlike linha, this does not create the layer: it relies on a line having been put on TIROS
    // first, as the route is before its labels. The colour comes from the caller instead of the
    // layer.
    void texto(const QString& t, const QPointF& p, const char* cor, double altura)
    {
        KorvTexto k;
        k.texto = t;
        k.posicao = p;
        k.altura = altura;
        k.angulo = 0;
        k.camada = kTiros;
        k.cor = QColor(QString::fromLatin1(cor));
        k.alinhamentoH = 1;
        k.alinhamentoV = 1;
        textos.push_back(std::move(k));
    }

    std::vector<KorvLinha> linhas;
    std::vector<KorvTexto> textos;

private:
    KorvDesenho* d_;
    QStringList criadas_;
};

} // namespace

QStringList camadasDeResultado()
{
    // Each layer the batch can fill has to be listed here, or its old contents would survive the
    // next run and mix with the new ones.
    return {kTiros, kCabeceira, kLinhaBase, kLimite, kPlantio, kLinhasCabeceira};
}

void desenharTiros(const EstadoPtr& sp)
{
    if (!janelaAtiva(sp->janela))
        return;
    recalcularSeContornosMudaram(sp);
    Estado& s = *sp;
    const Controles& c = s.c;
    KorvHost* host = s.janela.host;
    KorvDesenho* d = s.janela.desenho;
    // Returns before anything is removed, so a run without plots or width leaves the previous
    // result in the drawing.
    if (s.tirosPorTalhao.empty() || c.largura->value() <= 0) {
        host->showMessage(QStringLiteral("Tiros — informe a largura de trabalho"));
        return;
    }
    gravarAjustesDoDialogo(s);
    const QStringList resultado = camadasDeResultado();
    for (const QString& camada : d->layers())
        if (resultado.contains(camada))
            d->removeLayer(camada);

    // guias suppresses the planting rows and soPlantio suppresses the passes; with neither
    // checked, both are drawn.
    const bool guias = c.linGuias->isChecked(), soPlantio = c.linPlantio->isChecked();
    // The limit line needs at least one round and a headland that is not set outside. The same
    // flag governs the layer, the rings and the wording of the message, so they agree.
    const bool limiteCabeceira = c.voltas->value() > 0 && !c.cabFora->isChecked();
    Lote lote(d);
    // Created up front so that the layer exists even when no plot yields a pass.
    if (!soPlantio)
        lote.criar(kTiros);
    if (limiteCabeceira)
        lote.criar(kCabeceira);
    for (const Linha& l : s.tirosPorTalhao)
        if (l.temLimite)
            for (const auto& anel : LimiteTrabalho::aneis(l.limite))
                lote.linha(anel, kLimite, 2);
    int plantio = 0;
    if (!guias)
        for (const Linha& l : s.tirosPorTalhao)
            for (const auto& p : l.plantio) {
                lote.linha(p, kPlantio, 1);
                ++plantio;
            }
    for (const Linha& l : s.tirosPorTalhao)
        for (const auto& p : l.resultado.linhasCabeceira)
            lote.linha(p, kLinhasCabeceira, 1);
    int tiros = 0;
    if (!soPlantio) {
        // Label height follows the working width within 0.5 to 20 m: a width of 12 gives 10.8, and
        // 30 would give 27 but is held at 20.
        const double altura = std::min(20.0, std::max(0.5, 0.9 * c.largura->value()));
        for (const Linha& l : s.tirosPorTalhao) {
            const Tiros::Resultado& r = l.resultado;
            if (c.continuo->isChecked()) {
                // A route needs two points to be a line; a plot without one is skipped and its
                // passes are left out of the count.
                if (r.percurso.size() < 2)
                    continue;
                lote.linha(r.percurso, kTiros, 1);
                lote.texto(QStringLiteral("INÍCIO"), r.percurso.front(), "#66ff66", altura);
                lote.texto(QStringLiteral("FIM"), r.percurso.back(), "#ff6b6b", altura);
                // One polyline is drawn for the plot, yet the count adds its passes, so the
                // message reports passes and not lines drawn.
                tiros += int(r.tiros.size());
            } else {
                for (const auto& t : r.tiros) {
                    lote.linha(t, kTiros, 1);
                    ++tiros;
                }
            }
        }
    }
    if (limiteCabeceira) {
        for (const Linha& l : s.tirosPorTalhao)
            for (std::vector<QPointF> anel : l.resultado.aneis) {
                // The loop takes each ring by value, so closing it with its first point leaves the
                // stored plan unchanged. The check is needed because front() on an empty vector is
                // undefined.
                if (!anel.empty())
                    anel.push_back(anel.front());
                lote.linha(anel, kCabeceira, 2);
            }
    }
    // Base lines are drawn only with controlled gradient checked, and one with fewer than two
    // points has no segment to show.
    if (c.desnivel->isChecked())
        for (const Linha& l : s.tirosPorTalhao)
            if (l.linhaBase.size() >= 2)
                lote.linha(l.linhaBase, kLinhaBase, 2);

    if (!lote.linhas.empty())
        d->addLines(lote.linhas);
    if (!lote.textos.empty())
        d->addTexts(lote.textos);
    // Comes after the removals, new layers, lines and texts, so that one commit covers the whole
    // replacement.
    host->commitChanges();
    if (plantio > 0)
        host->showMessage(QStringLiteral("Tiros — %1 linha(s) de plantio na camada LINHAS DE PLANTIO").arg(plantio));
    host->showMessage(
        QStringLiteral("Tiros — %1 tiro(s) na camada TIROS%2%3. Ctrl+Z desfaz.")
            .arg(QString::number(tiros),
                c.continuo->isChecked()
                    ? QStringLiteral(" como uma linha contínua (percurso da plantadora, do INÍCIO ao FIM)")
                    : QString(),
                limiteCabeceira ? QStringLiteral(" e o limite da cabeceira na camada CABECEIRA") : QString()));
}

} // namespace FerramentaTiros
