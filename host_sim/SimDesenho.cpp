/*
 * Keeps a whole drawing in memory and plays the host's part around it: edits, undo, picks and
 * pending tables. Edits made through the module-facing calls first go through antesDeMudar, which
 * saves the content once per batch; fecharLote then puts that saved copy on the undo stack. The
 * setup calls change the content directly and leave no undo step. A pick only stores its
 * callbacks, and a later answering call such as responderPonto or clicarPolilinha checks the
 * pick's type, clears it and then runs the callback. Misuse is reported through violar, which
 * either tells the installed handler or aborts the process.
 */
#include "host_sim/SimDesenho.h"

#include "formats/Gravacao.h"
#include "host_sim/DesenhoJson.h"
#include "host_sim/Render.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace HostSim {
namespace {

// The layer a new drawing starts with, and the one removeLayer falls back to when the current
// layer goes away.
const QString kCamadaZero = QStringLiteral("0");

// Shoelace sum. The square (0,0), (2,0), (2,2), (0,2) adds 0 + 4 + 4 + 0 = 8, halved to 4. The
// modulo joins the last vertex to the first, and an exactly repeated closing vertex adds nothing.
// The absolute value makes the winding direction irrelevant.
double areaAbsoluta(const std::vector<QPointF>& anel)
{
    double a = 0.0;
    for (size_t i = 0, n = anel.size(); i < n; ++i) {
        const QPointF& p = anel[i];
        const QPointF& q = anel[(i + 1) % n];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return std::abs(a) / 2.0;
}

bool contem(const std::vector<QPointF>& anel, const QPointF& p)
{
    QPolygonF poligono;
    for (const QPointF& q : anel)
        poligono << q;
    return poligono.containsPoint(p, Qt::OddEvenFill);
}

// A point inside the ring: the centroid when it lies inside, else the middle of the first span of a
// horizontal line through it.
QPointF pontoInterior(const std::vector<QPointF>& anel)
{
    if (anel.empty())
        return {};
    double cx = 0.0, cy = 0.0, a = 0.0;
    for (size_t i = 0, n = anel.size(); i < n; ++i) {
        const QPointF& p = anel[i];
        const QPointF& q = anel[(i + 1) % n];
        const double c = p.x() * q.y() - q.x() * p.y();
        // `a` collects twice the signed area, which is why the division below is by 3a and not 6a.
        // For a square of side 2 at the origin, cx = 24 and a = 8, giving 24 / 24 = 1. The signs
        // cancel, so both windings give the same centre.
        a += c;
        cx += (p.x() + q.x()) * c;
        cy += (p.y() + q.y()) * c;
    }
    // A ring with almost no area would divide by nearly zero, so it falls through to its first
    // vertex.
    if (std::abs(a) > 1e-12) {
        const QPointF centro(cx / (3.0 * a), cy / (3.0 * a));
        if (contem(anel, centro))
            return centro;
        std::vector<double> cortes;
        const double y = centro.y();
        for (size_t i = 0, n = anel.size(); i < n; ++i) {
            const QPointF& p = anel[i];
            const QPointF& q = anel[(i + 1) % n];
            // Treating one end as inclusive counts a line through a vertex properly and skips
            // horizontal edges, so the divisor is never zero.
            if ((p.y() <= y) != (q.y() <= y))
                cortes.push_back(p.x() + (y - p.y()) * (q.x() - p.x()) / (q.y() - p.y()));
        }
        std::sort(cortes.begin(), cortes.end());
        // Between the first two sorted cuts the line is inside the ring. A U with outer width 4,
        // height 4 and walls 1 thick has its centroid in the notch at (2, 1.7); the cuts are 0, 1,
        // 3, 4 and the result is (0.5, 1.7).
        if (cortes.size() >= 2)
            return {(cortes[0] + cortes[1]) / 2.0, y};
    }
    return anel.front();
}

const char* nomeDoPick(TipoPick t)
{
    switch (t) {
    case TipoPick::Nenhum: return "nenhum";
    case TipoPick::Ponto: return "pickPoint";
    case TipoPick::Polilinha: return "pickPolyline";
    case TipoPick::PolilinhaFechada: return "pickClosedPolyline";
    case TipoPick::PolilinhaFechadaEm: return "pickClosedPolylineAt";
    case TipoPick::Desenho: return "drawPolyline";
    }
    return "?";
}

// Returns copies in drawing order, so the caller can keep them while the drawing changes.
template <typename T>
std::vector<T> daCamada(const std::vector<T>& todos, const QString& camada)
{
    std::vector<T> r;
    for (const T& e : todos)
        if (e.camada == camada)
            r.push_back(e);
    return r;
}

template <typename T>
void tirarDaCamada(std::vector<T>& todos, const QString& camada)
{
    todos.erase(std::remove_if(todos.begin(), todos.end(), [&](const T& e) { return e.camada == camada; }),
                todos.end());
}

} // namespace

bool fechada(const std::vector<QPointF>& pontos)
{
    // A closed ring repeats its first vertex at the end, so even a triangle needs four points.
    if (pontos.size() <= 3)
        return false;
    const QPointF d = pontos.front() - pontos.back();
    // The ends may differ by up to 0.01 drawing units: an offset of (0.003, 0.004) is a distance
    // of 0.005 and counts as closed.
    return std::hypot(d.x(), d.y()) <= 0.01;
}

// The state behind SimDesenho. Only `atual` is covered by undo; the preview, selection, pending
// tables and pending pick live outside it and survive desfazer.
struct SimDesenho::Impl {
    Conteudo atual;
    Conteudo base; // the drawing at the start of the open batch, valid while sujo
    bool sujo = false;
    // Earlier states, oldest first, each a full copy of the content.
    std::vector<Conteudo> pilha;
    // Counts closed batches; undoing does not lower it, and host steps do not raise it.
    int lotes = 0;
    std::vector<Tabela> tabelasPendentes;
    Previa previa;
    QList<int> selecao;
    int modoSelecao = 0;
    bool anexado = true;

    // At most one pick is pending, and its type decides which callback below may run.
    // `aoPolilinha` serves open and closed polyline picks as well as drawPolyline.
    PickPendente pick;
    std::function<void(QPointF)> aoPonto;
    std::function<void(std::vector<QPointF>)> aoPolilinha;
    std::function<void(std::vector<QPointF>, QPointF)> aoPolilinhaEm;
    std::function<void()> aoCancelar;

    std::function<void(const QString&)> tratador;
    QStringList violacoes;

    // With a handler installed this returns, so callers must still leave without touching what was
    // invalid. The message is recorded before the handler runs, so it can already be read from
    // there.
    void violar(const QString& m)
    {
        violacoes << m;
        if (tratador) {
            tratador(m);
            return;
        }
        std::fprintf(stderr, "host_sim: violação de contrato: %s\n", qUtf8Printable(m));
        std::abort();
    }

    // Must run before `atual` is touched, or the saved copy would already hold the change. Later
    // calls in the same batch do nothing, so undo goes back to the state before the first edit.
    void antesDeMudar()
    {
        if (!sujo) {
            base = atual;
            sujo = true;
        }
    }

    // The pointer refers into the layer vector and is good only until a layer is added or removed.
    Camada* camada(const QString& nome)
    {
        for (Camada& c : atual.camadas)
            if (c.nome == nome)
                return &c;
        return nullptr;
    }
    const Camada* camada(const QString& nome) const
    {
        for (const Camada& c : atual.camadas)
            if (c.nome == nome)
                return &c;
        return nullptr;
    }

    // The layer an entity lands on: the named one, created when absent, or the current one.
    QString garantirCamada(const QString& nome)
    {
        // Takes no snapshot itself, though it may add a layer, so undoable edits must call
        // antesDeMudar first. The name is returned because an empty one has been replaced by the
        // current layer.
        const QString n = nome.isEmpty() ? atual.camadaAtual : nome;
        if (!camada(n))
            atual.camadas.push_back({n, QColor(Qt::black), true});
        return n;
    }

    bool indiceValido(int i) const { return i >= 0 && i < int(atual.polilinhas.size()); }

    void iniciarPick(const PickPendente& p)
    {
        if (pick.tipo != TipoPick::Nenhum)
            violar(QStringLiteral("%1 iniciado com %2 ainda pendente")
                       .arg(nomeDoPick(p.tipo), nomeDoPick(pick.tipo)));
        // Reached even after a violation that the handler let pass: the new pick replaces the old
        // one, whose cancel callback is not run. Callers must set their callbacks after this call,
        // since it clears them all.
        limparPick();
        pick = p;
    }

    void limparPick()
    {
        pick = PickPendente{};
        aoPonto = nullptr;
        aoPolilinha = nullptr;
        aoPolilinhaEm = nullptr;
        aoCancelar = nullptr;
    }

    bool pickDePolilinha() const
    {
        return pick.tipo == TipoPick::Polilinha || pick.tipo == TipoPick::PolilinhaFechada
               || pick.tipo == TipoPick::PolilinhaFechadaEm;
    }

    // Runs the pending polyline pick's callback with the vertices and the click point.
    bool entregarPolilinha(const std::vector<QPointF>& pts, const QPointF& clique, const char* resposta)
    {
        if (!pickDePolilinha()) {
            violar(QStringLiteral("%1 sem pick de polilinha pendente (pendente: %2)")
                       .arg(resposta, nomeDoPick(pick.tipo)));
            return false;
        }
        // Only a plain polyline pick takes an open line. A refused answer leaves the pick pending,
        // so another answer can follow.
        if (pick.tipo != TipoPick::Polilinha && !fechada(pts)) {
            violar(QStringLiteral("%1: polilinha aberta para %2").arg(resposta, nomeDoPick(pick.tipo)));
            return false;
        }
        // The type and callbacks are taken out and the pick is cleared before anything runs. The
        // callback can then start a new pick without it being reported as overlapping or wiped
        // afterwards.
        const TipoPick tipo = pick.tipo;
        auto ao = std::move(aoPolilinha);
        auto aoEm = std::move(aoPolilinhaEm);
        limparPick();
        if (tipo == TipoPick::PolilinhaFechadaEm) {
            if (aoEm)
                aoEm(pts, clique);
        } else if (ao) {
            ao(pts);
        }
        return true;
    }

    // A step the host makes on its own (table placement, shapefile import): undoable, not a module batch.
    template <typename F>
    void passoDoHost(F mudar)
    {
        // With no batch open, the step gets its own undo entry. With one open, `base` already
        // holds an earlier state, so the step is undone together with that batch.
        if (!sujo)
            pilha.push_back(atual);
        mudar(atual);
    }
};

SimDesenho::SimDesenho()
    : d(std::make_unique<Impl>())
{
    // The starting layer gives entities with an empty layer name somewhere to land.
    d->atual.camadas.push_back({kCamadaZero, QColor(Qt::black), true});
    d->atual.camadaAtual = kCamadaZero;
}

SimDesenho::~SimDesenho() = default;

// ---- KorvDesenho ----

std::vector<KorvPonto> SimDesenho::points() const
{
    // The host lists the labelled markers among the point entities, after the plain points.
    std::vector<KorvPonto> r = d->atual.pontos;
    for (const KorvMarcador& m : d->atual.marcadores)
        r.push_back({m.nome, m.posicao, m.cota, m.camada});
    return r;
}

int SimDesenho::polylineCount() const
{
    return int(d->atual.polilinhas.size());
}

std::vector<QPointF> SimDesenho::polylinePoints(int index) const
{
    if (!d->indiceValido(index)) {
        d->violar(QStringLiteral("polylinePoints(%1) fora de 0..%2").arg(index).arg(polylineCount() - 1));
        return {};
    }
    return d->atual.polilinhas[size_t(index)].pontos;
}

QString SimDesenho::polylineLayer(int index) const
{
    if (!d->indiceValido(index)) {
        d->violar(QStringLiteral("polylineLayer(%1) fora de 0..%2").arg(index).arg(polylineCount() - 1));
        return {};
    }
    return d->atual.polilinhas[size_t(index)].camada;
}

QStringList SimDesenho::layers() const
{
    QStringList r;
    for (const Camada& c : d->atual.camadas)
        r << c.nome;
    return r;
}

bool SimDesenho::isLayerVisible(const QString& layer) const
{
    const Camada* c = d->camada(layer);
    // A layer that does not exist counts as hidden.
    return c && c->visivel;
}

QString SimDesenho::currentLayer() const
{
    return d->atual.camadaAtual;
}

void SimDesenho::setCurrentLayer(const QString& layer)
{
    if (layer.isEmpty()) {
        d->violar(QStringLiteral("setCurrentLayer com nome vazio"));
        return;
    }
    d->antesDeMudar();
    // Creates the layer when it is missing, so the current layer is one that layers() lists.
    d->garantirCamada(layer);
    d->atual.camadaAtual = layer;
}

QJsonObject SimDesenho::readData(const QString& key) const
{
    return d->atual.dados.value(key);
}

void SimDesenho::writeData(const QString& key, const QJsonObject& data)
{
    // Stored data belongs to the content, so undo takes it back along with the entities.
    d->antesDeMudar();
    d->atual.dados.insert(key, data);
}

void SimDesenho::removeLayer(const QString& layer)
{
    if (!d->camada(layer)) {
        d->violar(QStringLiteral("removeLayer(\"%1\"): camada que layers() não lista").arg(layer));
        return;
    }
    d->antesDeMudar();
    Conteudo& c = d->atual;
    c.camadas.erase(std::remove_if(c.camadas.begin(), c.camadas.end(),
                                   [&](const Camada& k) { return k.nome == layer; }),
                    c.camadas.end());
    // Erasing polylines shifts the ones after them, so indices obtained before this call may no
    // longer fit. Tables and rasters are left alone.
    tirarDaCamada(c.polilinhas, layer);
    tirarDaCamada(c.pontos, layer);
    tirarDaCamada(c.textos, layer);
    tirarDaCamada(c.hachuras, layer);
    tirarDaCamada(c.imagens, layer);
    tirarDaCamada(c.marcadores, layer);
    if (c.camadaAtual == layer) {
        // Layer 0 may be the one just removed, or have gone earlier; it is put back so the current
        // layer still exists.
        if (!d->camada(kCamadaZero))
            c.camadas.insert(c.camadas.begin(), Camada{kCamadaZero, QColor(Qt::black), true});
        c.camadaAtual = kCamadaZero;
    }
}

void SimDesenho::addLayer(const QString& layer, const QColor& color)
{
    if (layer.isEmpty()) {
        d->violar(QStringLiteral("addLayer com nome vazio"));
        return;
    }
    // An existing layer keeps its colour and visibility, and returning here avoids marking the
    // batch as changed.
    if (d->camada(layer))
        return;
    d->antesDeMudar();
    d->atual.camadas.push_back({layer, color.isValid() ? color : QColor(Qt::black), true});
}

void SimDesenho::addLines(const std::vector<KorvLinha>& lines)
{
    // An empty list must not open a batch, as temMudancasPendentes would then report a change that
    // never happened.
    if (lines.empty())
        return;
    d->antesDeMudar();
    for (const KorvLinha& l : lines) {
        Polilinha p;
        p.pontos = l.pontos;
        p.camada = d->garantirCamada(l.camada);
        p.cor = l.cor;
        p.estilo = l.estilo;
        d->atual.polilinhas.push_back(std::move(p));
    }
}

void SimDesenho::addTexts(const std::vector<KorvTexto>& texts)
{
    if (texts.empty())
        return;
    d->antesDeMudar();
    // Taken by value so the resolved layer can be written into the copy before it is moved into
    // the drawing.
    for (KorvTexto t : texts) {
        t.camada = d->garantirCamada(t.camada);
        d->atual.textos.push_back(std::move(t));
    }
}

void SimDesenho::addHatches(const std::vector<KorvHachura>& hatches)
{
    if (hatches.empty())
        return;
    d->antesDeMudar();
    for (KorvHachura h : hatches) {
        h.camada = d->garantirCamada(h.camada);
        d->atual.hachuras.push_back(std::move(h));
    }
}

void SimDesenho::addImage(const QImage& image, const QPointF& centre, double width, double height,
                          const QString& layer)
{
    // Written as negated comparisons so that NaN sizes are refused too.
    if (image.isNull() || !(width > 0.0) || !(height > 0.0)) {
        d->violar(QStringLiteral("addImage com imagem vazia ou tamanho %1 × %2").arg(width).arg(height));
        return;
    }
    d->antesDeMudar();
    d->atual.imagens.push_back({image, centre, width, height, d->garantirCamada(layer)});
}

void SimDesenho::pickPoint(std::function<void(QPointF)> onPick, std::function<void()> onCancel)
{
    d->iniciarPick({TipoPick::Ponto, {}, {}, {}, 0, 0});
    // Set after iniciarPick, which clears the callbacks; the other picks keep the same order.
    d->aoPonto = std::move(onPick);
    d->aoCancelar = std::move(onCancel);
}

void SimDesenho::pickClosedPolyline(std::function<void(std::vector<QPointF>)> onPick,
                                    std::function<void()> onCancel)
{
    d->iniciarPick({TipoPick::PolilinhaFechada, {}, {}, {}, 0, 0});
    d->aoPolilinha = std::move(onPick);
    d->aoCancelar = std::move(onCancel);
}

void SimDesenho::pickPolyline(std::function<void(std::vector<QPointF>)> onPick, std::function<void()> onCancel)
{
    d->iniciarPick({TipoPick::Polilinha, {}, {}, {}, 0, 0});
    d->aoPolilinha = std::move(onPick);
    d->aoCancelar = std::move(onCancel);
}

void SimDesenho::placeTable(const QString& title, const QStringList& headers,
                            const std::vector<QStringList>& rows, double textHeight)
{
    if (!(textHeight > 0.0)) {
        d->violar(QStringLiteral("placeTable com altura de texto %1").arg(textHeight));
        return;
    }
    // Only queued: the drawing does not change and no batch opens until posicionarTabela supplies
    // the corner.
    d->tabelasPendentes.push_back({title, headers, rows, textHeight, {}});
}

std::vector<KorvTexto> SimDesenho::texts() const
{
    return d->atual.textos;
}

void SimDesenho::addMarkers(const std::vector<KorvMarcador>& markers)
{
    if (markers.empty())
        return;
    d->antesDeMudar();
    for (KorvMarcador m : markers) {
        m.camada = d->garantirCamada(m.camada);
        d->atual.marcadores.push_back(std::move(m));
    }
}

void SimDesenho::showPreview(const Aneis& polylines, const QColor& color, bool zoomTo)
{
    // Replaces the whole previous preview. It is not part of the content, so no snapshot is taken.
    d->previa = {polylines, color, zoomTo, true};
}

std::vector<KorvRaster> SimDesenho::rasters() const
{
    return d->atual.rasters;
}

void SimDesenho::pickClosedPolylineAt(std::function<void(std::vector<QPointF>, QPointF)> onPick,
                                      std::function<void()> onCancel)
{
    d->iniciarPick({TipoPick::PolilinhaFechadaEm, {}, {}, {}, 0, 0});
    d->aoPolilinhaEm = std::move(onPick);
    d->aoCancelar = std::move(onCancel);
}

void SimDesenho::clearPreview()
{
    d->previa = Previa{};
}

void SimDesenho::setSelection(const QList<int>& polylines, int mode)
{
    // All indices are checked before anything is stored, so one bad index leaves the previous
    // selection whole.
    for (int i : polylines)
        if (!d->indiceValido(i)) {
            d->violar(QStringLiteral("setSelection com índice %1 inexistente").arg(i));
            return;
        }
    d->selecao = polylines;
    d->modoSelecao = mode;
}

QList<int> SimDesenho::addPolygons(const Aneis& rings, const QString& layer, const Aneis& holes,
                                   const QString& tag)
{
    QList<int> r;
    d->antesDeMudar();
    const QString camada = d->garantirCamada(layer);
    auto adicionar = [&](const Anel& anel) {
        // Rings with fewer than three vertices are dropped without an index, so the result can be
        // shorter than the input and need not match it position by position.
        if (anel.size() < 3)
            return;
        Polilinha p;
        p.pontos = anel;
        // An open ring gets its first vertex repeated: a triangle given as three points is stored
        // as four. Rings already closed are kept as given.
        if (!fechada(p.pontos))
            p.pontos.push_back(anel.front());
        p.camada = camada;
        p.etiqueta = tag;
        // The index is the size before the append. Rings come first and holes after them, in the
        // order given.
        r << int(d->atual.polilinhas.size());
        d->atual.polilinhas.push_back(std::move(p));
    };
    for (const Anel& a : rings)
        adicionar(a);
    for (const Anel& a : holes)
        adicionar(a);
    return r;
}

void SimDesenho::drawPolyline(std::function<void(std::vector<QPointF>)> onDone, const QColor& rubberBand,
                              const QString& prompt, const std::vector<QPointF>* guide, int minPoints,
                              int flags)
{
    PickPendente p{TipoPick::Desenho, prompt, rubberBand, {}, minPoints, flags};
    // The guide is copied because the pick outlives this call and the caller's vector may not.
    if (guide)
        p.guia = *guide;
    d->iniciarPick(p);
    // This pick has no cancel callback, so cancelarPick just clears it.
    d->aoPolilinha = std::move(onDone);
}

std::vector<int> SimDesenho::replacePolyline(int index, const Aneis& parts, const QString& asideLayer)
{
    if (!d->indiceValido(index)) {
        d->violar(QStringLiteral("replacePolyline(%1) fora de 0..%2").arg(index).arg(polylineCount() - 1));
        return {};
    }
    if (asideLayer.isEmpty()) {
        d->violar(QStringLiteral("replacePolyline sem camada de reserva"));
        return {};
    }
    d->antesDeMudar();
    // A copy, because the appends below may move the vector's storage. It is also taken before the
    // layer changes, so the parts inherit the original's layer, colour, style and tag.
    const Polilinha original = d->atual.polilinhas[size_t(index)];
    if (!d->camada(asideLayer)) {
        const Camada* c = d->camada(original.camada);
        d->atual.camadas.push_back({asideLayer, c ? c->cor : QColor(Qt::black), false});
    }
    // Looked up again since the append may have moved the layers. An existing reserve layer is
    // hidden as well.
    d->camada(asideLayer)->visivel = false;
    // The original stays at its index and only moves to the hidden layer, so no other index
    // shifts. With 5 polylines, replacing index 2 by two parts returns 5 and 6 and leaves 7 in
    // all.
    d->atual.polilinhas[size_t(index)].camada = asideLayer;
    std::vector<int> r;
    for (const Anel& parte : parts) {
        if (parte.size() < 2)
            continue;
        Polilinha p = original;
        p.pontos = parte;
        r.push_back(int(d->atual.polilinhas.size()));
        d->atual.polilinhas.push_back(std::move(p));
    }
    return r;
}

// ---- setup ----

void SimDesenho::adicionarCamada(const QString& nome, const QColor& cor, bool visivel)
{
    // Calling it again for the same name updates colour and visibility instead of adding a second
    // layer with that name.
    if (Camada* c = d->camada(nome)) {
        c->cor = cor;
        c->visivel = visivel;
        return;
    }
    d->atual.camadas.push_back({nome, cor, visivel});
}

void SimDesenho::definirVisivel(const QString& camada, bool visivel)
{
    if (Camada* c = d->camada(camada))
        c->visivel = visivel;
    else
        d->violar(QStringLiteral("definirVisivel(\"%1\"): camada inexistente").arg(camada));
}

int SimDesenho::adicionarPolilinha(const std::vector<QPointF>& pontos, const QString& camada, const QColor& cor,
                                   int estilo)
{
    Polilinha p;
    p.pontos = pontos;
    // An empty or missing layer is resolved as for module edits, but without a snapshot, so this
    // line belongs to the state undo returns to.
    p.camada = d->garantirCamada(camada);
    p.cor = cor;
    p.estilo = estilo;
    d->atual.polilinhas.push_back(std::move(p));
    return polylineCount() - 1;
}

void SimDesenho::adicionarPonto(const KorvPonto& ponto)
{
    KorvPonto p = ponto;
    p.camada = d->garantirCamada(p.camada);
    d->atual.pontos.push_back(std::move(p));
}

void SimDesenho::adicionarPontos(const std::vector<KorvPonto>& pontos)
{
    d->atual.pontos.reserve(d->atual.pontos.size() + pontos.size());
    for (const KorvPonto& p : pontos)
        adicionarPonto(p);
}

void SimDesenho::adicionarTexto(const KorvTexto& texto)
{
    KorvTexto t = texto;
    t.camada = d->garantirCamada(t.camada);
    d->atual.textos.push_back(std::move(t));
}

void SimDesenho::adicionarRaster(const KorvRaster& raster)
{
    d->atual.rasters.push_back(raster);
}

void SimDesenho::definirFuso(int fuso)
{
    d->atual.fuso = fuso;
}

int SimDesenho::fuso() const
{
    return d->atual.fuso;
}

void SimDesenho::importarPontos(const std::vector<KorvPonto>& pontos, const QString& camada, const QColor& cor)
{
    d->passoDoHost([&](Conteudo& c) {
        // `c` is the same object as `d->atual`, so the lookup sees the content being changed. The
        // layer and its points form a single undo step.
        if (!d->camada(camada))
            c.camadas.push_back({camada, cor.isValid() ? cor : QColor(Qt::black), true});
        for (KorvPonto p : pontos) {
            p.camada = camada;
            c.pontos.push_back(std::move(p));
        }
    });
}

// ---- read back ----

const Conteudo& SimDesenho::conteudo() const
{
    // A live reference: later edits, undo and loading show through it, so copy it to compare
    // states.
    return d->atual;
}

bool SimDesenho::temCamada(const QString& nome) const
{
    return d->camada(nome) != nullptr;
}

QColor SimDesenho::corDaCamada(const QString& nome) const
{
    const Camada* c = d->camada(nome);
    // An invalid colour tells a missing layer apart from a black one.
    return c ? c->cor : QColor();
}

std::vector<Polilinha> SimDesenho::polilinhasDaCamada(const QString& camada) const
{
    return daCamada(d->atual.polilinhas, camada);
}

std::vector<KorvPonto> SimDesenho::pontosDaCamada(const QString& camada) const
{
    return daCamada(d->atual.pontos, camada);
}

std::vector<KorvTexto> SimDesenho::textosDaCamada(const QString& camada) const
{
    return daCamada(d->atual.textos, camada);
}

std::vector<KorvHachura> SimDesenho::hachurasDaCamada(const QString& camada) const
{
    return daCamada(d->atual.hachuras, camada);
}

std::vector<KorvMarcador> SimDesenho::marcadoresDaCamada(const QString& camada) const
{
    return daCamada(d->atual.marcadores, camada);
}

std::vector<Imagem> SimDesenho::imagensDaCamada(const QString& camada) const
{
    return daCamada(d->atual.imagens, camada);
}

int SimDesenho::contarEntidades(const QString& camada) const
{
    const Conteudo& c = d->atual;
    // One generic lambda serves the six lists whose elements carry a layer; tables and rasters are
    // not counted.
    auto n = [&](const auto& v) {
        return int(std::count_if(v.begin(), v.end(), [&](const auto& e) { return e.camada == camada; }));
    };
    return n(c.polilinhas) + n(c.pontos) + n(c.textos) + n(c.hachuras) + n(c.imagens) + n(c.marcadores);
}

const Previa& SimDesenho::previa() const
{
    return d->previa;
}

QList<int> SimDesenho::ultimaSelecao() const
{
    return d->selecao;
}

int SimDesenho::ultimoModoSelecao() const
{
    return d->modoSelecao;
}

// ---- tables ----

bool SimDesenho::temTabelaPendente() const
{
    return !d->tabelasPendentes.empty();
}

const std::vector<Tabela>& SimDesenho::tabelasPendentes() const
{
    return d->tabelasPendentes;
}

bool SimDesenho::posicionarTabela(const QPointF& cantoSuperiorEsquerdo)
{
    if (d->tabelasPendentes.empty()) {
        d->violar(QStringLiteral("posicionarTabela sem quadro esperando o clique"));
        return false;
    }
    // Tables are placed in the order they were requested. The queue is outside the content, so
    // undoing the placement removes the table without making it pending again.
    Tabela t = d->tabelasPendentes.front();
    d->tabelasPendentes.erase(d->tabelasPendentes.begin());
    t.posicao = cantoSuperiorEsquerdo;
    d->passoDoHost([&](Conteudo& c) { c.tabelas.push_back(std::move(t)); });
    return true;
}

// ---- picks ----

bool SimDesenho::temPickPendente() const
{
    return d->pick.tipo != TipoPick::Nenhum;
}

TipoPick SimDesenho::tipoPickPendente() const
{
    return d->pick.tipo;
}

const PickPendente& SimDesenho::pickPendente() const
{
    return d->pick;
}

bool SimDesenho::responderPonto(const QPointF& p)
{
    if (d->pick.tipo != TipoPick::Ponto) {
        d->violar(QStringLiteral("responderPonto sem pickPoint pendente (pendente: %1)")
                      .arg(nomeDoPick(d->pick.tipo)));
        return false;
    }
    // Moved out before clearing, because limparPick would empty it, and cleared before the call so
    // the callback may start the next pick.
    auto ao = std::move(d->aoPonto);
    d->limparPick();
    if (ao)
        ao(p);
    return true;
}

bool SimDesenho::responderPolilinha(const std::vector<QPointF>& pts)
{
    // The vertices need not belong to any polyline in the drawing. The click point is made up from
    // them and reaches the callback only for pickClosedPolylineAt.
    return d->entregarPolilinha(pts, pontoInterior(pts), "responderPolilinha");
}

bool SimDesenho::clicarPolilinha(int index)
{
    if (!d->indiceValido(index)) {
        d->violar(QStringLiteral("clicarPolilinha(%1) fora de 0..%2").arg(index).arg(polylineCount() - 1));
        return false;
    }
    // Copied because the callback may edit the drawing and move or erase the polyline while its
    // vertices are still in use.
    const std::vector<QPointF> pts = d->atual.polilinhas[size_t(index)].pontos;
    return d->entregarPolilinha(pts, pontoInterior(pts), "clicarPolilinha");
}

bool SimDesenho::clicarDentro(const QPointF& p, const QString& camada)
{
    if (d->pick.tipo != TipoPick::PolilinhaFechada && d->pick.tipo != TipoPick::PolilinhaFechadaEm) {
        d->violar(QStringLiteral("clicarDentro sem pick de polilinha fechada pendente (pendente: %1)")
                      .arg(nomeDoPick(d->pick.tipo)));
        return false;
    }
    const Polilinha* escolhida = nullptr;
    double menor = 0.0;
    for (const Polilinha& pl : d->atual.polilinhas) {
        // With no layer named, polylines on visible layers compete; a named layer is searched
        // alone, even when it is hidden.
        if (camada.isEmpty() ? !isLayerVisible(pl.camada) : pl.camada != camada)
            continue;
        if (!fechada(pl.pontos) || !contem(pl.pontos, p))
            continue;
        const double a = areaAbsoluta(pl.pontos);
        // The smallest ring around the click wins: inside a 10 × 10 ring nested in a 100 × 100
        // one, 100 beats 10000. On equal areas the earlier polyline is kept.
        if (!escolhida || a < menor) {
            escolhida = &pl;
            menor = a;
        }
    }
    // Clicking on nothing is an ordinary miss, not a violation, and the pick stays pending for
    // another click.
    if (!escolhida)
        return false;
    // `escolhida` points into the drawing, which the callback may change, so the vertices are
    // copied first.
    const std::vector<QPointF> pts = escolhida->pontos;
    return d->entregarPolilinha(pts, p, "clicarDentro");
}

bool SimDesenho::terminarDesenho(const std::vector<QPointF>& pts)
{
    if (d->pick.tipo != TipoPick::Desenho) {
        d->violar(QStringLiteral("terminarDesenho sem drawPolyline pendente (pendente: %1)")
                      .arg(nomeDoPick(d->pick.tipo)));
        return false;
    }
    auto ao = std::move(d->aoPolilinha);
    // Clearing comes before the callback here too, so the finished drawing can lead straight into
    // another pick.
    d->limparPick();
    if (ao)
        ao(pts);
    return true;
}

bool SimDesenho::cancelarPick()
{
    if (d->pick.tipo == TipoPick::Nenhum) {
        d->violar(QStringLiteral("cancelarPick sem pick pendente"));
        return false;
    }
    // Only the cancel callback is kept; limparPick discards the answer callbacks, so none of them
    // can run later for this pick.
    auto ao = std::move(d->aoCancelar);
    d->limparPick();
    if (ao)
        ao();
    return true;
}

// ---- undo ----

void SimDesenho::fecharLote()
{
    // A batch without changes still pushes an entry, a copy of the present state, so each closed
    // batch takes one desfazer. After three batches with an empty second one, the second undo
    // changes nothing visible.
    if (d->sujo)
        d->pilha.push_back(std::move(d->base));
    else
        d->pilha.push_back(d->atual);
    d->base = Conteudo{};
    d->sujo = false;
    ++d->lotes;
}

int SimDesenho::lotes() const
{
    return d->lotes;
}

bool SimDesenho::podeDesfazer() const
{
    return !d->pilha.empty();
}

bool SimDesenho::desfazer()
{
    if (d->pilha.empty())
        return false;
    // Replaces the entire content, so changes in a batch still open are dropped as well. The state
    // left behind is not kept, so there is no redo.
    d->atual = std::move(d->pilha.back());
    d->pilha.pop_back();
    d->base = Conteudo{};
    d->sujo = false;
    return true;
}

bool SimDesenho::temMudancasPendentes() const
{
    return d->sujo;
}

// ---- life ----

bool SimDesenho::anexado() const
{
    return d->anexado;
}

void SimDesenho::desanexar()
{
    // Sets the flag alone; the content and any pending pick remain.
    d->anexado = false;
}

// ---- contract ----

void SimDesenho::definirTratadorDeFalha(std::function<void(const QString&)> tratador)
{
    // Passing an empty function brings back the default of printing the message and aborting.
    d->tratador = std::move(tratador);
}

QStringList SimDesenho::violacoes() const
{
    return d->violacoes;
}

// ---- file ----

QJsonObject SimDesenho::paraJson() const
{
    return conteudoParaJson(d->atual);
}

bool SimDesenho::deJson(const QJsonObject& json, QString* erro)
{
    // Parsed into a separate object so that a failure leaves the current drawing and its undo
    // history untouched.
    Conteudo c;
    if (!conteudoDeJson(json, &c, erro))
        return false;
    d->atual = std::move(c);
    d->base = Conteudo{};
    d->sujo = false;
    // The old history describes another drawing, so undo starts empty. The pending pick is dropped
    // below without running its cancel callback.
    d->pilha.clear();
    d->tabelasPendentes.clear();
    d->previa = Previa{};
    d->limparPick();
    return true;
}

bool SimDesenho::carregar(const QString& caminho, QString* erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível abrir o desenho %1: %2").arg(caminho, f.errorString());
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    // Valid JSON is not enough: a root that is an array, for example, is refused too.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (erro)
            *erro = QStringLiteral("Desenho %1 não é um JSON válido: %2").arg(caminho, pe.errorString());
        return false;
    }
    return deJson(doc.object(), erro);
}

bool SimDesenho::salvar(const QString& caminho, QString* erro) const
{
    QString motivo;
    // The reason is gathered in a local string first, so `erro` is written only on failure and
    // gets the path along with it.
    if (Gravacao::gravar(caminho, QJsonDocument(paraJson()).toJson(QJsonDocument::Indented), &motivo))
        return true;
    if (erro)
        *erro = QStringLiteral("Não foi possível gravar o desenho %1: %2").arg(caminho, motivo);
    return false;
}

// ---- picture ----

QImage SimDesenho::renderizar(const QSize& tamanho, const QRectF& area) const
{
    return renderizarConteudo(d->atual, d->previa, tamanho, area);
}

bool SimDesenho::salvarPng(const QString& caminho, const QSize& tamanho, QString* erro, const QRectF& area) const
{
    const QImage img = renderizar(tamanho, area);
    QByteArray png;
    QBuffer buf(&png);
    QString motivo;
    // The image is encoded in memory first, and the conditions stop at the first failure, so
    // gravar is reached only with a complete PNG.
    if (!img.isNull() && buf.open(QIODevice::WriteOnly) && img.save(&buf, "PNG")
        && Gravacao::gravar(caminho, png, &motivo))
        return true;
    if (erro)
        *erro = QStringLiteral("Não foi possível gravar a imagem %1: %2").arg(caminho, motivo);
    return false;
}

} // namespace HostSim
