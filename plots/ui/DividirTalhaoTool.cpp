#include "plots/ui/DividirTalhaoTool.h"

#include "host_sdk/KorvHost.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "frame/DesenhoVivo.h"

#include <QLineF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString kTitulo = QStringLiteral("Dividir talhão");
const QColor kCorTalhao(QStringLiteral("#ff9800"));
const QColor kCorPartes(QStringLiteral("#43a047"));
const QColor kCorElastico(QStringLiteral("#e53935"));
const QColor kCorCamadaRotulos(QStringLiteral("#ffffff"));
constexpr double kTolVertice = 1e-6;

using Anel = std::vector<QPointF>;

// What the later steps need of the picked plot.
struct Corte {
    KorvHost* host = nullptr;
    KorvDesenho* desenho = nullptr;
    Anel anel;          // the plot's ring as the pick delivered it
    QPointF clique;     // where the user clicked inside it
    int indice = -1;    // its polyline in the drawing
    QString camada;     // its layer
    QString nome;       // its name, from plot assembly
    KorvTexto modelo;   // template of the pieces' labels
    double area = 0.0;  // m²
};
using CortePtr = std::shared_ptr<const Corte>;

// The tool has no window: its callbacks only check that the drawing they started on is still open.
bool desenhoSegue(KorvHost* host, const KorvDesenho* d)
{
    return desenhoDaFerramenta(host, d, kTitulo);
}

bool mesmosPontos(const Anel& a, const Anel& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (QLineF(a[k], b[k]).length() > kTolVertice)
            return false;
    return true;
}

bool dentro(const Anel& anel, const QPointF& p);

// The plots layer of the drawing as the plots window chooses it (the one it stored, else the default
// rule); empty when the drawing has none.
QString camadaDosTalhoes(const KorvDesenho* d)
{
    const QStringList camadas = Talhoes::camadasDeTalhoes(camadasDasFechadas(d));
    const int i = Talhoes::camadaPadrao(
        camadas, guardadosDoDesenho(d).geral.value(QStringLiteral("camada")).toString());
    return i >= 0 ? camadas.at(i) : QString();
}

// The polyline of the drawing with the ring's points: of several (a copy on a hidden layer, the same
// outline on another layer), the first on the plots layer, visible and holding the click; else the first
// on a visible layer that holds the click, else the first on a visible layer, else the first; -1 when none.
int acharPolilinha(const KorvDesenho* d, const Anel& anel, const QPointF& clique)
{
    const QString talhoes = camadaDosTalhoes(d);
    int primeira = -1, visivel = -1, comClique = -1;
    const int n = d->polylineCount();
    for (int i = 0; i < n; ++i) {
        const Anel p = d->polylinePoints(i);
        if (!mesmosPontos(p, anel))
            continue;
        if (primeira < 0)
            primeira = i;
        const QString camada = d->polylineLayer(i);
        if (!d->isLayerVisible(camada))
            continue;
        if (dentro(p, clique)) {
            if (camada == talhoes)
                return i;
            if (comClique < 0)
                comClique = i;
        }
        if (visivel < 0)
            visivel = i;
    }
    return comClique >= 0 ? comClique : visivel >= 0 ? visivel : primeira;
}

bool dentro(const Anel& anel, const QPointF& p)
{
    return QPolygonF(QVector<QPointF>(anel.begin(), anel.end())).containsPoint(p, Qt::OddEvenFill);
}

// The plot's name as plot assembly gives it for the plots of its layer and every text; "T" when the
// polyline is not among the assembled plots.
QString nomeDoTalhao(const KorvDesenho* d, int indice, const QString& camada)
{
    const Anel proprio = d->polylinePoints(indice);
    if (d->polylineLayer(indice) != camada || !Talhoes::poliFechada(proprio))
        return QStringLiteral("T");
    // Every text takes part, but the contour labels the terrain tools write ("MDT - ..." layers): an
    // elevation inside an unnamed plot must not name it.
    std::vector<Talhoes::Texto> textos;
    for (const KorvTexto& t : d->texts())
        if (Talhoes::camadaPodeTerTalhoes(t.camada))
            textos.push_back({t.texto, t.posicao});
    const std::vector<Talhoes::Talhao> talhoes = Talhoes::montar(fechadasDaCamada(d, camada), textos);
    // Matched as assembly closed the ring, so a ring it had to close keeps its name.
    const int k = Talhoes::indiceDoAnel(talhoes, proprio, kTolVertice);
    return k >= 0 ? talhoes[k].nome : QStringLiteral("T");
}

// The label template: the plot's own name text inside it, else a text for "TALHÕES - RÓTULOS".
KorvTexto modeloDeRotulo(const KorvDesenho* d, const Anel& anel, const QString& nome, double area)
{
    KorvTexto modelo;
    modelo.altura = 0;
    modelo.angulo = 0;
    modelo.camada = Talhoes::camadaRotulos();
    modelo.alinhamentoH = 0;
    modelo.alinhamentoV = 0;
    for (const KorvTexto& t : d->texts()) {
        if (t.texto.simplified() == nome && dentro(anel, t.posicao)) {
            modelo = t;
            break;
        }
    }
    if (modelo.altura <= 0)
        modelo.altura = std::clamp(std::sqrt(area) / 25.0, 2.0, 30.0);
    return modelo;
}

void dividirCom(const CortePtr& c, const Anel& linha)
{
    KorvHost* host = c->host;
    KorvDesenho* d = c->desenho;
    if (!desenhoSegue(host, d))
        return;
    QString erro;
    const std::vector<Anel> pecas = Talhoes::dividir(c->anel, linha, &erro);
    if (pecas.empty()) {
        d->clearPreview();
        host->warning(host->mainWindow(), kTitulo, erro);
        return;
    }
    d->showPreview(pecas, kCorPartes, false);

    const QStringList nomes = Talhoes::nomesDasPecas(c->nome, int(pecas.size()));
    QStringList linhas;
    for (int k = 0; k < int(pecas.size()); ++k) {
        linhas << QStringLiteral("<b>%1</b> — %2 ha")
                      .arg(nomes[k].toHtmlEscaped(), Talhoes::ha(Talhoes::areaAnel(pecas[k])));
    }
    const QString aparte = c->camada + QStringLiteral(" - ORIGINAL");
    const bool sim = host->question(
        host->mainWindow(), kTitulo,
        QStringLiteral("Dividir <b>%1</b> (%2 ha) em %3 partes?<br><br>%4<br><br>O original fica guardado na "
                       "camada <b>%5</b>, desligada. Ctrl+Z desfaz.")
            .arg(c->nome.toHtmlEscaped(), Talhoes::ha(c->area), QString::number(pecas.size()),
                 linhas.join(QStringLiteral("<br>")), aparte.toHtmlEscaped()));
    if (!desenhoSegue(host, d))
        return;
    d->clearPreview();
    if (!sim) {
        host->showMessage(QStringLiteral("Dividir talhão — cancelado"));
        return;
    }
    // The drawing may have changed while the line was drawn: replace the plot's polyline, never another.
    int indice = c->indice;
    if (indice >= d->polylineCount() || !mesmosPontos(d->polylinePoints(indice), c->anel))
        indice = acharPolilinha(d, c->anel, c->clique);
    if (indice < 0) {
        host->warning(host->mainWindow(), kTitulo, QStringLiteral("Não achei o polígono clicado no desenho."));
        return;
    }
    const std::vector<int> novas = d->replacePolyline(indice, pecas, aparte);
    if (novas.size() != pecas.size()) {
        // Whatever the drawing did becomes one step, so that one undo reverts it.
        host->commitChanges();
        host->warning(host->mainWindow(), kTitulo,
                      QStringLiteral("Não foi possível dividir o talhão. O desenho recebeu %1 parte(s) em vez de "
                                     "%2; a alteração foi registrada e Ctrl+Z desfaz.")
                          .arg(novas.size())
                          .arg(pecas.size()));
        return;
    }
    std::vector<KorvTexto> rotulos;
    for (int k = 0; k < int(pecas.size()); ++k) {
        KorvTexto t = c->modelo;
        t.texto = nomes[k];
        t.posicao = Talhoes::pontoDoRotulo(pecas[k]);
        t.angulo = 0;
        t.alinhamentoH = 1;
        t.alinhamentoV = 2;
        rotulos.push_back(t);
    }
    d->addLayer(c->modelo.camada, c->modelo.cor.isValid() ? c->modelo.cor : kCorCamadaRotulos);
    d->addTexts(rotulos);
    // The plots window replaces the labels it recorded when it writes its own: the pieces' labels on its
    // label layer are recorded with them, so that one label set stands for the current plots.
    if (c->modelo.camada == Talhoes::camadaRotulos()) {
        std::vector<Talhoes::Texto> escritos;
        for (const KorvTexto& t : rotulos)
            escritos.push_back({t.texto, t.posicao});
        gravarGuardados(d, Talhoes::comMaisRotulos(guardadosDoDesenho(d), c->camada, escritos));
    }
    host->commitChanges();
    host->showMessage(QStringLiteral("Dividir talhão — %1 dividido em %2 partes: %3. O original está na camada %4 "
                                     "(desligada).")
                          .arg(c->nome, QString::number(pecas.size()), nomes.join(QStringLiteral(", ")), aparte));
}

void linhaDesenhada(const CortePtr& c, const Anel& pontos)
{
    if (!desenhoSegue(c->host, c->desenho))
        return;
    if (pontos.size() >= 2) {
        dividirCom(c, pontos);
        return;
    }
    c->host->showMessage(QStringLiteral("Dividir talhão — clique na polilinha de corte; Esc cancela"));
    c->desenho->pickPolyline([c](Anel linha) { dividirCom(c, linha); },
                             [c] {
                                 if (c->host->drawing() == c->desenho)
                                     c->desenho->clearPreview();
                             });
}

void talhaoEscolhido(KorvHost* host, KorvDesenho* d, const Anel& anel, const QPointF& clique)
{
    if (!desenhoSegue(host, d))
        return;
    const int indice = acharPolilinha(d, anel, clique);
    if (indice < 0) {
        host->warning(host->mainWindow(), kTitulo, QStringLiteral("Não achei o polígono clicado no desenho."));
        return;
    }
    auto c = std::make_shared<Corte>();
    c->host = host;
    c->desenho = d;
    c->anel = anel;
    c->clique = clique;
    c->indice = indice;
    c->camada = d->polylineLayer(indice);
    c->nome = nomeDoTalhao(d, indice, c->camada);
    c->area = Talhoes::areaAnel(anel);
    c->modelo = modeloDeRotulo(d, anel, c->nome, c->area);

    d->showPreview({anel}, kCorTalhao, false);
    host->showMessage(QStringLiteral("Dividir talhão %1 — clique os pontos da linha de corte (de fora a fora do "
                                     "talhão); Enter termina. Enter sem desenhar: escolher uma polilinha do desenho.")
                          .arg(c->nome));
    const CortePtr corte = c;
    d->drawPolyline([corte](Anel pontos) { linhaDesenhada(corte, pontos); }, kCorElastico,
                    QStringLiteral("Linha de corte: clique os pontos; Enter termina (sem pontos: escolher polilinha)"),
                    nullptr, 1, 0);
}

} // namespace

void vindraDividirTalhao(KorvHost* host)
{
    KorvDesenho* d = host->drawing();
    if (!d) {
        host->warning(host->mainWindow(), kTitulo, QStringLiteral("Abra um desenho primeiro."));
        return;
    }
    host->showMessage(QStringLiteral("Dividir talhão — clique dentro do talhão; Esc cancela"));
    d->pickClosedPolylineAt([host, d](Anel anel, QPointF clique) { talhaoEscolhido(host, d, anel, clique); }, [] {});
}
