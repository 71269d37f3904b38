#include "passes_tool/TirosRecalculo.h"

#include "host_sdk/KorvDesenho.h"
#include "passes/Desnivel.h"
#include "spatial/Paralelo.h"
#include "passes_tool/TirosCalculo.h"
#include "passes_tool/TirosLimites.h"
#include "passes_tool/TirosTabela.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>

namespace FerramentaTiros {

namespace {

// A plot's plan to make once every plot is read: the work reads only what it holds, so the plans are made
// on the processor's cores; a parallel geometry made on the way is kept afterwards.
struct Pendente {
    size_t indice = 0; // slot in Estado::tirosPorTalhao
    std::function<Linha()> fazer;
    QString nome;
    std::shared_ptr<GeometriaParalela> geometria;
};

// What one run reads once and every plot's plan uses, and the plans of the previous run it may take over.
struct Rodada {
    Tiros::Parametros p;
    bool cabFora = false;
    bool plantio = false; // planting lines asked for: straight plans keep their pass region
    std::vector<Linha> anteriores;
    std::vector<OrigemDoPlano> origensAnteriores;
    std::map<QString, size_t> porNome; // index into anteriores of each plot's previous plan
    std::vector<Pendente> pendentes;
};

Tiros::Parametros parametros(const Estado& s)
{
    const Controles& c = s.c;
    Tiros::Parametros p;
    p.largura = c.largura->value();
    p.voltas = c.voltas->value();
    p.velocidade = c.velocidade->value();
    p.tempoManobra = c.manobra->value();
    p.consumo = c.consumo->value();
    p.melhor = c.melhor->isChecked();
    p.angulo = c.angulo->value();
    p.raioGiro = c.raioGiro->value();
    p.velocidadeManobra = c.velManobra->value();
    p.tipoManobra = c.tipoManobra->currentIndex();
    p.pularLinhas = c.pularLinhas->value();
    if (s.inicioEscolhido) {
        p.temInicio = true;
        p.inicio = *s.inicioEscolhido;
    }
    // A reference picked for another angle is ignored, not dropped.
    if (c.fixa->isChecked() && s.refTiros && diferencaDeRumo(s.refTiros->angulo, c.angulo->value()) < 0.051) {
        p.temFase = true;
        p.fase = s.refTiros->ponto;
        p.deslocamentoFase = s.refTiros->fator * c.largura->value();
    }
    return p;
}

// Path, region and flags of a plot's plan, before the passes. Without a working boundary the pass region
// is one more offset of the outline, made only when something will lay lines in it; within a boundary it
// is made unless the plan gives it (semRegiaoDoLimite). A boundary that cannot be planned is empty, with
// the reason in *aviso.
Linha baseDoPlano(const Talhoes::Talhao& t, const CfgTalhao& cfg, const Tiros::Parametros& p, bool cabFora,
    bool comRegiao, QString* aviso, bool semRegiaoDoLimite = false, const QPainterPath* limitePronto = nullptr)
{
    Linha l;
    l.nome = t.nome;
    l.anel = t.anel;
    if (cabFora || LimiteTrabalho::alteraLimite(cfg.lados, cfg.recortes)) {
        l.limite = limitePronto ? *limitePronto : LimiteTrabalho::limite(t.anel, cfg.lados, cfg.recortes, aviso);
        l.temLimite = true;
        if (!semRegiaoDoLimite)
            l.areaTiros = Tiros::areaDosTiros(l.limite, p, cabFora);
    } else if (comRegiao) {
        l.areaTiros = Tiros::areaInterna(t.anel, std::max(p.voltas, 0) * p.largura);
    }
    return l;
}

// The bytes of plain values, appended as they are in memory: a key that compares inputs exactly.
template <class T> void anexar(QByteArray* b, const T& v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    b->append(reinterpret_cast<const char*>(&v), qsizetype(sizeof(T)));
}

void anexar(QByteArray* b, const std::vector<QPointF>& pts)
{
    anexar(b, pts.size());
    b->append(reinterpret_cast<const char*>(pts.data()), qsizetype(pts.size() * sizeof(QPointF)));
}

void anexar(QByteArray* b, const QString& t)
{
    anexar(b, t.size());
    b->append(reinterpret_cast<const char*>(t.utf16()), t.size() * qsizetype(sizeof(char16_t)));
}

// What a plot's working boundary is made from: its ring, sides and cut-outs.
void anexarLimite(QByteArray* b, const Talhoes::Talhao& t, const CfgTalhao& cfg)
{
    anexar(b, t.anel);
    anexar(b, cfg.lados.size());
    for (const LimiteTrabalho::Lado& l : cfg.lados) {
        for (int v : {l.ini, l.fim, l.manobra, l.canto})
            anexar(b, v);
        anexar(b, l.dist);
        anexar(b, l.raio);
    }
    anexar(b, cfg.recortes.size());
    for (const LimiteTrabalho::Recorte& k : cfg.recortes) {
        anexar(b, k.dist);
        anexar(b, k.pts);
    }
}

QByteArray chaveDoLimite(const Talhoes::Talhao& t, const CfgTalhao& cfg)
{
    QByteArray b;
    anexarLimite(&b, t, cfg);
    return b;
}

// Everything a plot's plan depends on, so that a change that leaves a plot's inputs as they were (the
// implement name, the lines choice, another plot's boundary) takes over the plan of the last run.
QByteArray chaveDoPlano(char tipo, const Talhoes::Talhao& t, const CfgTalhao& cfg, const Tiros::Parametros& p,
    bool cabFora, bool comRegiao, const std::vector<QPointF>& linha, double deslocamento)
{
    QByteArray b;
    b.reserve(qsizetype(256 + (t.anel.size() + linha.size()) * sizeof(QPointF) + cfg.lados.size() * 40));
    anexar(&b, tipo);
    anexar(&b, t.nome);
    for (bool v : {cabFora, comRegiao, p.melhor, p.temInicio, p.temFase})
        anexar(&b, v);
    for (double v : {deslocamento, p.largura, p.angulo, p.velocidade, p.tempoManobra, p.consumo, p.raioGiro,
             p.velocidadeManobra, p.inicio.x(), p.inicio.y(), p.fase.x(), p.fase.y(), p.deslocamentoFase})
        anexar(&b, v);
    for (int v : {p.voltas, p.tipoManobra, p.pularLinhas})
        anexar(&b, v);
    anexar(&b, linha);
    anexarLimite(&b, t, cfg);
    return b;
}

// What the path, the region and the parallel passes of a plot depend on (the region takes of the
// parameters only the width and the headland rounds).
QByteArray chaveDaGeometria(const Talhoes::Talhao& t, const CfgTalhao& cfg, const Tiros::Parametros& p,
    bool cabFora, const std::vector<QPointF>& linha, double deslocamento)
{
    Tiros::Parametros so;
    so.largura = p.largura;
    so.voltas = p.voltas;
    return chaveDoPlano('g', t, cfg, so, cabFora, true, linha, deslocamento);
}

// The working boundary of the last run's plan of the plot, when it was made (not refused) from the same
// ring, sides and cut-outs: a change of the width or the speed does not make it again.
std::optional<QPainterPath> limiteGuardado(const Rodada& r, const Talhoes::Talhao& t, const QByteArray& chave)
{
    const auto it = r.porNome.find(t.nome);
    if (it == r.porNome.end() || r.origensAnteriores[it->second].chaveLimite != chave)
        return std::nullopt;
    const Linha& l = r.anteriores[it->second];
    if (!l.temLimite || l.limite.isEmpty())
        return std::nullopt;
    return l.limite;
}

// Takes over the plan of the last run for the same inputs, when there is one.
bool planoGuardado(Rodada& r, const QString& nome, const QByteArray& chave, Linha* l, int* plantio)
{
    const auto it = r.porNome.find(nome);
    if (it == r.porNome.end() || r.origensAnteriores[it->second].chave != chave)
        return false;
    *l = std::move(r.anteriores[it->second]);
    *plantio = r.origensAnteriores[it->second].plantio;
    r.porNome.erase(it);
    return true;
}

// Appends a plan with what it was made from.
void guardarPlano(Estado& s, Linha l, QByteArray chave, int plantio, QByteArray chaveLimite = {})
{
    s.tirosPorTalhao.push_back(std::move(l));
    s.origens.push_back({std::move(chave), plantio, std::move(chaveLimite)});
}

// The straight plan of a plot.
Linha planoRetoDe(const Talhoes::Talhao& t, const CfgTalhao& cfg, const Tiros::Parametros& p, bool cabFora,
    bool comRegiao, const std::vector<QPointF>& linha, const std::optional<QPainterPath>& limitePronto)
{
    QString avisoLimite;
    Linha l = baseDoPlano(t, cfg, p, cabFora, comRegiao, &avisoLimite, true, limitePronto ? &*limitePronto : nullptr);
    if (l.temLimite)
        l.resultado = Tiros::calcularNoLimite(
            l.limite, Tiros::area(Tiros::areaInterna(t.anel, 0)), p, cabFora, &l.areaTiros);
    else
        l.resultado = Tiros::calcular(t.anel, p);
    if (l.resultado.aviso.isEmpty() && l.resultado.tiros.empty())
        l.resultado.aviso = avisoLimite;
    l.linhaBase = linha;
    return l;
}

void planoReto(Estado& s, Rodada& r, const Talhoes::Talhao& t, const Tiros::Parametros& p,
    const std::vector<QPointF>& linha)
{
    const CfgTalhao& cfg = cfgDoTalhao(s, t.nome, t.anel);
    QByteArray chave = chaveDoPlano('r', t, cfg, p, r.cabFora, r.plantio, linha, 0);
    QByteArray chaveLimite = chaveDoLimite(t, cfg);
    Linha l;
    int plantio = 0;
    if (!planoGuardado(r, t.nome, chave, &l, &plantio)) {
        Pendente pe;
        pe.indice = s.tirosPorTalhao.size();
        pe.fazer = [&t, cfg, p, cabFora = r.cabFora, comRegiao = r.plantio, linha,
                       pronto = limiteGuardado(r, t, chaveLimite)] {
            return planoRetoDe(t, cfg, p, cabFora, comRegiao, linha, pronto);
        };
        r.pendentes.push_back(std::move(pe));
    }
    guardarPlano(s, std::move(l), std::move(chave), plantio, std::move(chaveLimite));
}

// The pass region of a plot and the passes parallel to the line in it.
void geometriaParalela(GeometriaParalela& g, const Talhoes::Talhao& t, const CfgTalhao& cfg,
    const Tiros::Parametros& p, bool cabFora, const std::vector<QPointF>& linha, double d)
{
    QString avisoLimite;
    const Linha b = baseDoPlano(t, cfg, p, cabFora, true, &avisoLimite);
    g.limite = b.limite;
    g.areaTiros = b.areaTiros;
    g.temLimite = b.temLimite;
    g.aviso.clear();
    g.passadas = Desnivel::passadasParalelas(g.areaTiros, linha, p.largura, d, &g.aviso);
    if (!avisoLimite.isEmpty())
        g.aviso = avisoLimite;
}

// The plan of a plot along the passes of its parallel geometry.
Linha planoParaleloDe(const Talhoes::Talhao& t, const Tiros::Parametros& p, bool cabFora,
    const GeometriaParalela& g, const std::vector<QPointF>& linha, double d)
{
    Linha l;
    l.nome = t.nome;
    l.anel = t.anel;
    l.limite = g.limite;
    l.areaTiros = g.areaTiros;
    l.temLimite = g.temLimite;
    if (l.temLimite)
        l.resultado = Tiros::calcularComPassadasNoLimite(
            l.limite, Tiros::area(Tiros::areaInterna(t.anel, 0)), p, cabFora, g.passadas);
    else
        l.resultado = Tiros::calcularComPassadas(t.anel, p, g.passadas);
    if (l.resultado.aviso.isEmpty() && g.passadas.empty())
        l.resultado.aviso = g.aviso;
    l.linhaBase = linha;
    l.deslocamentoBase = d;
    return l;
}

void planoParalelo(Estado& s, Rodada& r, const Talhoes::Talhao& t, const std::vector<QPointF>& linha,
    double deslocamento)
{
    const CfgTalhao& cfg = cfgDoTalhao(s, t.nome, t.anel);
    QByteArray chave = chaveDoPlano('p', t, cfg, r.p, r.cabFora, true, linha, deslocamento);
    Linha l;
    int plantio = 0;
    if (!planoGuardado(r, t.nome, chave, &l, &plantio)) {
        const double d = deslocamento >= 0 ? deslocamento : r.p.largura * 0.5;
        // The kept geometry is read by the work while it runs and replaced only after every plan is made.
        const GeometriaParalela& guardada = s.geometrias[t.nome];
        QByteArray chaveGeometria = chaveDaGeometria(t, cfg, r.p, r.cabFora, linha, deslocamento);
        Pendente pe;
        pe.indice = s.tirosPorTalhao.size();
        pe.nome = t.nome;
        if (guardada.chave != chaveGeometria) {
            pe.geometria = std::make_shared<GeometriaParalela>();
            pe.geometria->chave = std::move(chaveGeometria);
        }
        pe.fazer = [&t, cfg, p = r.p, cabFora = r.cabFora, linha, d, nova = pe.geometria, &guardada] {
            if (nova)
                geometriaParalela(*nova, t, cfg, p, cabFora, linha, d);
            return planoParaleloDe(t, p, cabFora, nova ? *nova : guardada, linha, d);
        };
        r.pendentes.push_back(std::move(pe));
    }
    guardarPlano(s, std::move(l), std::move(chave), plantio);
}

// Makes the plans left to make, each into its slot, and keeps the geometries made on the way.
void fazerPendentes(Estado& s, Rodada& r)
{
    std::vector<Linha> feitos(r.pendentes.size());
    Espacial::emParalelo(static_cast<int>(r.pendentes.size()), [&](size_t i) { feitos[i] = r.pendentes[i].fazer(); });
    for (size_t i = 0; i < r.pendentes.size(); ++i) {
        Pendente& pe = r.pendentes[i];
        s.tirosPorTalhao[pe.indice] = std::move(feitos[i]);
        if (pe.geometria)
            s.geometrias[pe.nome] = std::move(*pe.geometria);
    }
    r.pendentes.clear();
}

void modoLinhasDaCamada(
    Estado& s, const std::vector<Talhoes::Talhao>& talhoes, Rodada& r, QStringList* semLinha)
{
    std::vector<std::vector<QPointF>> linhas;
    const KorvDesenho* d = s.janela.desenho;
    const QString camada = s.c.camadaLinhas->currentText();
    for (int i = 0, n = d->polylineCount(); i < n; ++i) {
        if (d->polylineLayer(i) != camada)
            continue;
        std::vector<QPointF> p = d->polylinePoints(i);
        if (p.size() >= 2)
            linhas.push_back(std::move(p));
    }
    for (const Talhoes::Talhao& t : talhoes) {
        const int i = linhaDoTalhao(t.anel, linhas);
        if (i < 0) {
            *semLinha << t.nome;
            Tiros::Parametros p = r.p;
            p.melhor = true;
            planoReto(s, r, t, p, {});
            continue;
        }
        const std::vector<QPointF>& linha = linhas[size_t(i)];
        if (!linhaEhReta(linha)) {
            planoParalelo(s, r, t, linha, 0);
            continue;
        }
        Tiros::Parametros p = r.p;
        p.melhor = false;
        p.angulo = anguloDaReta(linha.front(), linha.back());
        p.temFase = true;
        p.fase = linha.front();
        p.deslocamentoFase = 0;
        planoReto(s, r, t, p, linha);
    }
}

bool mesmasCotas(const std::vector<Terreno::Ponto3>& a, const std::vector<Terreno::Ponto3>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const Terreno::Ponto3& p, const Terreno::Ponto3& q) {
            return p.x == q.x && p.y == q.y && p.z == q.z;
        });
}

bool linhaVencida(const BasesDoDesnivel::Linha& l, const Talhoes::Talhao& t)
{
    return !mesmosPontos(l.anel, t.anel) || l.anel.empty();
}

// The automatic base line of a plot: made again only when the plot's ring or the model changed.
const std::vector<QPointF>& linhaBaseAutomatica(BasesDoDesnivel& b, const Talhoes::Talhao& t)
{
    BasesDoDesnivel::Linha& l = b.linhas[t.nome];
    if (linhaVencida(l, t)) {
        l.anel = t.anel;
        l.base = Desnivel::linhaBaseAutomatica(b.mdt, t.anel);
    }
    return l.base;
}

// Makes again, on the processor's cores, the automatic base lines of the plots that need one, each entry
// once.
void refazerLinhasBase(BasesDoDesnivel& b, const std::vector<Talhoes::Talhao>& talhoes)
{
    std::vector<std::pair<const Talhoes::Talhao*, BasesDoDesnivel::Linha*>> refazer;
    std::set<const BasesDoDesnivel::Linha*> vistas;
    for (const Talhoes::Talhao& t : talhoes) {
        BasesDoDesnivel::Linha& l = b.linhas[t.nome];
        if (linhaVencida(l, t) && vistas.insert(&l).second)
            refazer.push_back({&t, &l});
    }
    // The model's lookup index, built here on all cores: the first lookup inside a thread would build it
    // on one.
    double cota = 0;
    if (!refazer.empty() && !b.mdt.pontos.empty())
        Terreno::cotaEm(b.mdt, QPointF(b.mdt.pontos[0].x, b.mdt.pontos[0].y), &cota);
    Espacial::emParalelo(static_cast<int>(refazer.size()), [&](size_t i) {
        const Talhoes::Talhao& t = *refazer[i].first;
        refazer[i].second->base = Desnivel::linhaBaseAutomatica(b.mdt, t.anel);
        refazer[i].second->anel = t.anel;
    });
}

void modoDesnivel(Estado& s, const std::vector<Talhoes::Talhao>& talhoes, Rodada& r, QStringList* semLinha)
{
    CursorDeEspera espera;
    const bool escolhida = s.linhaBaseEscolhida.size() >= 2;
    BasesDoDesnivel& b = s.desnivel;
    if (!escolhida) {
        // The model and the lines made from it stay while the drawing's elevation points are the same.
        std::vector<Terreno::Ponto3> pontos = pontosCotados(s.janela.desenho, false);
        if (!b.feito || !mesmasCotas(pontos, b.pontos)) {
            b.mdt = pontos.size() >= 3 ? Terreno::gerarMdt(pontos, Terreno::OpcoesMdt()) : Terreno::Mdt();
            b.pontos = std::move(pontos);
            b.linhas.clear();
            b.feito = true;
        }
        refazerLinhasBase(b, talhoes);
    }
    for (const Talhoes::Talhao& t : talhoes) {
        const std::vector<QPointF>& base = escolhida ? s.linhaBaseEscolhida : linhaBaseAutomatica(b, t);
        if (base.size() < 2) {
            *semLinha << t.nome;
            planoReto(s, r, t, r.p, {});
        } else {
            planoParalelo(s, r, t, base, -1);
        }
    }
}

// Planting lines of every plan that does not carry them for this count yet (the width is one of the
// plan's inputs); without planting lines the plans carry none.
void linhasDePlantio(Estado& s, double w)
{
    const Controles& c = s.c;
    const int n = c.linGuias->isChecked() || c.plantioQtd->value() <= 1 ? 0 : c.plantioQtd->value();
    const double e = n > 0 ? w / n : 0;
    for (size_t i = 0; i < s.tirosPorTalhao.size(); ++i) {
        if (s.origens[i].plantio == n)
            continue;
        s.origens[i].plantio = n;
        Linha& l = s.tirosPorTalhao[i];
        l.plantio.clear();
        if (n == 0)
            continue;
        const Tiros::Resultado& r = l.resultado;
        if (r.direcao >= 0) {
            l.plantio = r.temFase
                ? Tiros::passadas(l.areaTiros, r.direcao, e, r.fase, r.deslocamentoFase - w / 2 + e / 2)
                : Tiros::passadas(l.areaTiros, r.direcao, e);
        } else if (l.linhaBase.size() >= 2) {
            const double b = l.deslocamentoBase >= 0 ? l.deslocamentoBase : w / 2;
            l.plantio = Desnivel::passadasParalelas(l.areaTiros, l.linhaBase, e, b - w / 2 + e / 2);
        }
    }
}

// Exact comparisons of inputs.
bool mesmoPonto(const QPointF& a, const QPointF& b)
{
    return std::memcmp(&a, &b, sizeof(QPointF)) == 0;
}

bool mesmosContornos(const std::vector<std::vector<QPointF>>& a, const std::vector<std::vector<QPointF>>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const std::vector<QPointF>& p, const std::vector<QPointF>& q) { return mesmosPontos(p, q); });
}

// The plots of the current plots layer, assembled again only when its outlines or the texts changed;
// true when they were.
bool lerTalhoes(Estado& s)
{
    const QString camada = s.c.camada->currentText();
    std::vector<std::vector<QPointF>> contornos = fechadasDaCamada(s.janela.desenho, camada);
    std::vector<Talhoes::Texto> textos = textosDaMontagem(s.janela.desenho);
    const bool iguais = camada == s.camadaLida && mesmosContornos(contornos, s.contornosLidos)
        && std::equal(textos.begin(), textos.end(), s.textosLidos.begin(), s.textosLidos.end(),
            [](const Talhoes::Texto& a, const Talhoes::Texto& b) {
                return a.texto == b.texto && mesmoPonto(a.pos, b.pos);
            });
    if (iguais && !s.talhoesLidos.empty())
        return false;
    s.talhoesLidos = Talhoes::montar(contornos, textos);
    s.camadaLida = camada;
    s.contornosLidos = std::move(contornos);
    s.textosLidos = std::move(textos);
    return true;
}

} // namespace

CursorDeEspera::CursorDeEspera()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CursorDeEspera::~CursorDeEspera()
{
    QApplication::restoreOverrideCursor();
}

std::vector<Terreno::Ponto3> pontosCotados(const KorvDesenho* d, bool semGrade)
{
    std::vector<Terreno::Ponto3> pts;
    for (const KorvPonto& k : d->points()) {
        if (k.cota == 0 || (semGrade && k.camada == QStringLiteral("GRADE DE ESTAQUEAMENTO")))
            continue;
        Terreno::Ponto3 q;
        q.x = k.posicao.x();
        q.y = k.posicao.y();
        q.z = k.cota;
        pts.push_back(q);
    }
    return pts;
}

Terreno::Mdt mdtDoDesenho(const KorvDesenho* d, bool semGrade)
{
    const std::vector<Terreno::Ponto3> pts = pontosCotados(d, semGrade);
    if (pts.size() < 3)
        return {};
    return Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
}

void recalcular(const EstadoPtr& sp)
{
    Estado& s = *sp;
    Controles& c = s.c;
    // 1. Field states.
    c.angulo->setEnabled(c.fixa->isChecked());
    c.comparacao->hide();
    c.pularLinhas->setEnabled(c.tipoManobra->currentIndex() == 3);
    c.manobra->setEnabled(c.velManobra->value() <= 0);

    // 2-3. Parameters and the manoeuvre line.
    Rodada r;
    r.p = parametros(s);
    mostrarManobraInfo(s, r.p);

    // 4-5. Plots.
    const bool montados = lerTalhoes(s);
    const std::vector<Talhoes::Talhao>& talhoes = s.talhoesLidos;
    // The last run's plans, kept aside for the plots whose inputs are unchanged.
    r.anteriores = std::move(s.tirosPorTalhao);
    r.origensAnteriores = std::move(s.origens);
    s.tirosPorTalhao.clear();
    s.origens.clear();
    if (montados) {
        s.anelPorTalhao.clear();
        s.nomesAutomaticos.clear();
        for (const Talhoes::Talhao& t : talhoes) {
            s.anelPorTalhao[t.nome] = t.anel;
            if (!t.nomeDoDesenho)
                s.nomesAutomaticos.insert(t.nome);
        }
    }
    seguirLimitesGuardados(s);

    // 6-7. Planting spacing; nothing to plan without a width.
    mostrarEspacamentoPlantio(s);
    if (r.p.largura <= 0) {
        mostrarSemLargura(s);
        return;
    }

    // 8-9. Plans in the chosen mode, taking over those of the last run whose inputs are unchanged.
    for (size_t i = 0; i < r.anteriores.size(); ++i)
        r.porNome.emplace(r.anteriores[i].nome, i);
    r.cabFora = c.cabFora->isChecked();
    r.plantio = !c.linGuias->isChecked() && c.plantioQtd->value() > 1;
    QStringList semLinha;
    s.tirosPorTalhao.reserve(talhoes.size());
    if (c.desnivel->isChecked())
        modoDesnivel(s, talhoes, r, &semLinha);
    else if (c.predefinido->isChecked())
        modoLinhasDaCamada(s, talhoes, r, &semLinha);
    else
        for (const Talhoes::Talhao& t : talhoes)
            planoReto(s, r, t, r.p, {});
    fazerPendentes(s, r);

    // 10-11.
    linhasDePlantio(s, r.p.largura);
    mostrarTabelaEResumo(s, semLinha);
}

void recalcularSeLinhasDaCamada(const EstadoPtr& s)
{
    if (s->c.predefinido->isChecked())
        recalcular(s);
}

void recalcularSeContornosMudaram(const EstadoPtr& s)
{
    const QString camada = s->c.camada->currentText();
    const bool limites = camada == s->camadaLida && seguirLimitesGuardados(*s);
    if (limites || camada != s->camadaLida
        || !mesmosContornos(fechadasDaCamada(s->janela.desenho, camada), s->contornosLidos))
        recalcular(s);
}

} // namespace FerramentaTiros
