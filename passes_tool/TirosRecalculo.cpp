#include "passes_tool/TirosRecalculo.h"

#include "host_sdk/KorvDesenho.h"
#include "passes/Desnivel.h"
#include "passes_tool/TirosCalculo.h"
#include "passes_tool/TirosLimites.h"
#include "passes_tool/TirosTabela.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace FerramentaTiros {

namespace {

// What one run reads once and every plot's plan uses.
struct Rodada {
    Tiros::Parametros p;
    bool cabFora = false;
    bool plantio = false; // planting lines asked for: straight plans keep their pass region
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
// is one more offset of the outline, made only when something will lay lines in it.
Linha baseDoPlano(Estado& s, const Talhoes::Talhao& t, const Tiros::Parametros& p, bool cabFora, bool comRegiao)
{
    Linha l;
    l.nome = t.nome;
    l.anel = t.anel;
    const CfgTalhao& cfg = cfgDoTalhao(s, t.nome, t.anel);
    if (cabFora || LimiteTrabalho::alteraLimite(cfg.lados, cfg.recortes)) {
        l.limite = LimiteTrabalho::limite(t.anel, cfg.lados, cfg.recortes);
        l.temLimite = true;
        l.areaTiros = Tiros::areaDosTiros(l.limite, p, cabFora);
    } else if (comRegiao) {
        l.areaTiros = Tiros::areaInterna(t.anel, std::max(p.voltas, 0) * p.largura);
    }
    return l;
}

// Everything a plot's plan depends on, so that a change that leaves a plot's inputs as they were (the
// implement name, the lines choice, another plot's boundary) reuses the plan of the last run.
QByteArray chaveDoPlano(Estado& s, char tipo, const Talhoes::Talhao& t, const Tiros::Parametros& p,
    const Rodada& r, bool comRegiao, const std::vector<QPointF>& linha, double deslocamento)
{
    const CfgTalhao& cfg = cfgDoTalhao(s, t.nome, t.anel);
    QByteArray b;
    QDataStream o(&b, QIODevice::WriteOnly);
    o << qint8(tipo) << t.nome << r.cabFora << comRegiao << deslocamento;
    o << p.largura << p.voltas << p.angulo << p.melhor << p.velocidade << p.tempoManobra << p.consumo << p.raioGiro
      << p.tipoManobra << p.pularLinhas << p.velocidadeManobra << p.temInicio << p.inicio << p.temFase << p.fase
      << p.deslocamentoFase;
    for (const auto* pts : {&t.anel, &linha}) {
        o << quint32(pts->size());
        for (const QPointF& q : *pts)
            o << q;
    }
    o << quint32(cfg.lados.size());
    for (const LimiteTrabalho::Lado& l : cfg.lados)
        o << l.ini << l.fim << l.manobra << l.dist << l.canto << l.raio;
    o << quint32(cfg.recortes.size());
    for (const LimiteTrabalho::Recorte& k : cfg.recortes) {
        o << k.dist << quint32(k.pts.size());
        for (const QPointF& q : k.pts)
            o << q;
    }
    return b;
}

// The plan of the last run for the same inputs, when there is one.
bool planoGuardado(Estado& s, const QByteArray& chave, Linha* l)
{
    const auto it = s.planosAnteriores.constFind(chave);
    if (it == s.planosAnteriores.constEnd())
        return false;
    *l = it.value();
    s.planos.insert(chave, *l);
    return true;
}

Linha planoReto(Estado& s, const Talhoes::Talhao& t, const Tiros::Parametros& p, const Rodada& r,
    const std::vector<QPointF>& linha)
{
    const QByteArray chave = chaveDoPlano(s, 'r', t, p, r, r.plantio, linha, 0);
    Linha l;
    if (planoGuardado(s, chave, &l))
        return l;
    const bool cabFora = r.cabFora;
    l = baseDoPlano(s, t, p, cabFora, r.plantio);
    if (l.temLimite)
        l.resultado = Tiros::calcularNoLimite(l.limite, Tiros::area(Tiros::areaInterna(t.anel, 0)), p, cabFora);
    else
        l.resultado = Tiros::calcular(t.anel, p);
    l.linhaBase = linha;
    s.planos.insert(chave, l);
    return l;
}

Linha planoParalelo(Estado& s, const Talhoes::Talhao& t, const Rodada& r, const std::vector<QPointF>& linha,
    double deslocamento)
{
    const QByteArray chave = chaveDoPlano(s, 'p', t, r.p, r, true, linha, deslocamento);
    Linha l;
    if (planoGuardado(s, chave, &l))
        return l;
    l = baseDoPlano(s, t, r.p, r.cabFora, true);
    const double d = deslocamento >= 0 ? deslocamento : r.p.largura * 0.5;
    QString aviso;
    const auto passadas = Desnivel::passadasParalelas(l.areaTiros, linha, r.p.largura, d, &aviso);
    if (l.temLimite)
        l.resultado = Tiros::calcularComPassadasNoLimite(
            l.limite, Tiros::area(Tiros::areaInterna(t.anel, 0)), r.p, r.cabFora, passadas);
    else
        l.resultado = Tiros::calcularComPassadas(t.anel, r.p, passadas);
    if (l.resultado.aviso.isEmpty() && passadas.empty())
        l.resultado.aviso = aviso;
    l.linhaBase = linha;
    l.deslocamentoBase = d;
    s.planos.insert(chave, l);
    return l;
}

void modoLinhasDaCamada(Estado& s, const std::vector<Talhoes::Talhao>& talhoes, const Rodada& r,
    QStringList* semLinha)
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
            s.tirosPorTalhao.push_back(planoReto(s, t, p, r, {}));
            continue;
        }
        const std::vector<QPointF>& linha = linhas[size_t(i)];
        if (!linhaEhReta(linha)) {
            s.tirosPorTalhao.push_back(planoParalelo(s, t, r, linha, 0));
            continue;
        }
        Tiros::Parametros p = r.p;
        p.melhor = false;
        p.angulo = anguloDaReta(linha.front(), linha.back());
        p.temFase = true;
        p.fase = linha.front();
        p.deslocamentoFase = 0;
        s.tirosPorTalhao.push_back(planoReto(s, t, p, r, linha));
    }
}

void modoDesnivel(Estado& s, const std::vector<Talhoes::Talhao>& talhoes, const Rodada& r, QStringList* semLinha)
{
    CursorDeEspera espera;
    const bool escolhida = s.linhaBaseEscolhida.size() >= 2;
    const Terreno::Mdt mdt = escolhida ? Terreno::Mdt() : mdtDoDesenho(s.janela.desenho, false);
    for (const Talhoes::Talhao& t : talhoes) {
        const std::vector<QPointF> base
            = escolhida ? s.linhaBaseEscolhida : Desnivel::linhaBaseAutomatica(mdt, t.anel);
        if (base.size() < 2) {
            *semLinha << t.nome;
            s.tirosPorTalhao.push_back(planoReto(s, t, r.p, r, {}));
        } else {
            s.tirosPorTalhao.push_back(planoParalelo(s, t, r, base, -1));
        }
    }
}

void linhasDePlantio(Estado& s, double w)
{
    const Controles& c = s.c;
    const int n = c.plantioQtd->value();
    if (c.linGuias->isChecked() || n <= 1)
        return;
    const double e = w / n;
    for (Linha& l : s.tirosPorTalhao) {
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

} // namespace

CursorDeEspera::CursorDeEspera()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CursorDeEspera::~CursorDeEspera()
{
    QApplication::restoreOverrideCursor();
}

Terreno::Mdt mdtDoDesenho(const KorvDesenho* d, bool semGrade)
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
    s.camadaLida = c.camada->currentText();
    s.contornosLidos = fechadasDaCamada(s.janela.desenho, s.camadaLida);
    const std::vector<Talhoes::Talhao> talhoes
        = Talhoes::montar(s.contornosLidos, textosDaMontagem(s.janela.desenho));
    s.tirosPorTalhao.clear();
    s.anelPorTalhao.clear();
    s.nomesAutomaticos.clear();
    for (const Talhoes::Talhao& t : talhoes) {
        s.anelPorTalhao[t.nome] = t.anel;
        if (!t.nomeDoDesenho)
            s.nomesAutomaticos.insert(t.nome);
    }
    seguirLimitesGuardados(s);

    // 6-7. Planting spacing; nothing to plan without a width.
    mostrarEspacamentoPlantio(s);
    if (r.p.largura <= 0) {
        mostrarSemLargura(s);
        return;
    }

    // 8-9. Plans in the chosen mode; this run's plans become the ones the next run may reuse.
    s.planosAnteriores.swap(s.planos);
    s.planos.clear();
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
            s.tirosPorTalhao.push_back(planoReto(s, t, r.p, r, {}));

    s.planosAnteriores.clear();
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
    if (limites || camada != s->camadaLida || fechadasDaCamada(s->janela.desenho, camada) != s->contornosLidos)
        recalcular(s);
}

} // namespace FerramentaTiros
