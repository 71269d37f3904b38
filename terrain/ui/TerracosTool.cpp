#include "terrain/ui/TerracosTool.h"

#include "formats/Numeros.h"
#include "host_sdk/KorvHost.h"
#include "plots/Talhoes.h"
#include "plugin/AjustesGuardados.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "plugin/DesenhoVivo.h"
#include "plugin/PluginTema.h"
#include "plugin/TabelaNoDesenho.h"
#include "terrain/Terraceamento.h"
#include "terrain/Terreno.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

const QString kTitulo = QStringLiteral("Terraços e Plantio em Nível");
const QString kCamadaTerracos = QStringLiteral("TERRAÇOS");
const QString kCamadaPlantio = QStringLiteral("PLANTIO EM NÍVEL");
const QString kCorTerracos = QStringLiteral("#ff7043");
const QString kCorPlantio = QStringLiteral("#c0ca33");

// Settings keys with their defaults.
const QString kChaveFormula = QStringLiteral("VINDRA/terFormula");
const QString kChaveK = QStringLiteral("VINDRA/terK");
const QString kChaveU = QStringLiteral("VINDRA/terU");
const QString kChaveM = QStringLiteral("VINDRA/terM");
const QString kChaveEv = QStringLiteral("VINDRA/terEv");
const QString kChavePlantio = QStringLiteral("VINDRA/terPlantio");
const QString kChavePlantioACada = QStringLiteral("VINDRA/terPlantioACada");
constexpr bool kPadraoFormula = true;
constexpr double kPadraoFator = 0.0;
constexpr bool kPadraoPlantio = true;

struct Estado {
    JanelaDeDesenho janela;
    std::vector<Terraceamento::ResultadoTalhao> resultados;
    QListWidget* pontos = nullptr;
    QComboBox* camadaTalhoes = nullptr;
    QRadioButton* formula = nullptr;
    QRadioButton* fixo = nullptr;
    QDoubleSpinBox* k = nullptr;
    QDoubleSpinBox* u = nullptr;
    QDoubleSpinBox* m = nullptr;
    QDoubleSpinBox* evFixo = nullptr;
    QDoubleSpinBox* plantioACada = nullptr;
    QCheckBox* plantio = nullptr;
    QCheckBox* suavizar = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* resumo = nullptr;
    QPushButton* gerar = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;

QString decimal(double v, int dec)
{
    return Numeros::br(v, dec);
}

QString celulaDeclividade(const Terraceamento::ResultadoTalhao& r)
{
    return r.observacao.isEmpty() ? decimal(r.declividade, 2) : QStringLiteral("—");
}

QString celulaEv(const Terraceamento::ResultadoTalhao& r)
{
    return r.ev > 0 ? decimal(r.ev, 2) : QStringLiteral("—");
}

QString celulaEh(const Terraceamento::ResultadoTalhao& r)
{
    return r.eh > 0 ? decimal(r.eh, 1) : QStringLiteral("—");
}

// The cells a plot's result shows in the dialog's table and in the placed table.
QStringList celulasDoResultado(const Terraceamento::ResultadoTalhao& r)
{
    return {r.nome, celulaDeclividade(r), celulaEv(r), celulaEh(r), QString::number(r.terracos.size()),
        decimal(r.comprimentoTerracos, 0)};
}

struct Caixa {
    double x0, y0, x1, y1;
    bool toca(const Caixa& o) const { return x1 >= o.x0 && x0 <= o.x1 && y1 >= o.y0 && y0 <= o.y1; }
};

// The triangles of a model by the cells of a uniform grid that their boxes touch, and the triangles
// around each point, so that each plot looks only at the triangles near it.
class Vizinhanca {
public:
    explicit Vizinhanca(const Terreno::Mdt& mdt) : mdt_(mdt)
    {
        const size_t nt = mdt.triangulos.size() / 3;
        caixas_.reserve(nt);
        Caixa tudo {1e300, 1e300, -1e300, -1e300};
        for (size_t t = 0; t < nt; ++t) {
            const Terreno::Ponto3& a = mdt.pontos[mdt.triangulos[3 * t]];
            const Terreno::Ponto3& b = mdt.pontos[mdt.triangulos[3 * t + 1]];
            const Terreno::Ponto3& c = mdt.pontos[mdt.triangulos[3 * t + 2]];
            const Caixa k {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                std::max({a.y, b.y, c.y})};
            caixas_.push_back(k);
            tudo = {std::min(tudo.x0, k.x0), std::min(tudo.y0, k.y0), std::max(tudo.x1, k.x1),
                std::max(tudo.y1, k.y1)};
        }
        marca_.assign(nt, 0);
        marcaPonto_.assign(mdt.pontos.size(), 0);
        if (nt == 0)
            return;
        x0_ = tudo.x0;
        y0_ = tudo.y0;
        const double w = tudo.x1 - tudo.x0, h = tudo.y1 - tudo.y0;
        celula_ = std::max(std::sqrt(std::max(w * h, 1e-12) / double(nt)) * 4, 1e-6);
        nx_ = std::clamp(int(w / celula_) + 1, 1, 1024);
        ny_ = std::clamp(int(h / celula_) + 1, 1, 1024);
        celula_ = std::max(w / nx_, h / ny_) * (1 + 1e-9) + 1e-9;
        inicio_.assign(size_t(nx_) * ny_ + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int> pos(inicio_.begin(), inicio_.end() - 1);
            for (size_t t = 0; t < nt; ++t) {
                int i0, i1, j0, j1;
                celulas(caixas_[t], &i0, &i1, &j0, &j1);
                for (int j = j0; j <= j1; ++j)
                    for (int i = i0; i <= i1; ++i) {
                        const size_t c = size_t(j) * nx_ + i;
                        if (pass == 0)
                            ++inicio_[c + 1];
                        else
                            lista_[pos[c]++] = int(t);
                    }
            }
            if (pass == 0) {
                for (size_t c = 1; c < inicio_.size(); ++c)
                    inicio_[c] += inicio_[c - 1];
                lista_.resize(inicio_.back());
            }
        }
        // Triangles around each point.
        inicioPonto_.assign(mdt.pontos.size() + 1, 0);
        for (int v : mdt.triangulos)
            ++inicioPonto_[v + 1];
        for (size_t i = 1; i < inicioPonto_.size(); ++i)
            inicioPonto_[i] += inicioPonto_[i - 1];
        std::vector<int> pos(inicioPonto_.begin(), inicioPonto_.end() - 1);
        triangulosDoPonto_.resize(mdt.triangulos.size());
        for (size_t k = 0; k < mdt.triangulos.size(); ++k)
            triangulosDoPonto_[pos[mdt.triangulos[k]]++] = int(k / 3);
    }

    // The model near the outline: every triangle whose box meets the outline's box grown by the largest
    // side of the triangles meeting it, and two rings of neighbours around them, so that a line cut at the
    // edge of that part differs from the whole model's only in triangles far from the outline (its
    // smoothing reaches two segments). Triangles and points keep their order: the edge keys of the
    // contours sort as in the whole model, and so do the lines.
    Terreno::Mdt recorte(const std::vector<QPointF>& anel)
    {
        Terreno::Mdt sub;
        if (anel.empty() || caixas_.empty())
            return sub;
        // An outline with a vertex that is not a number may reach anywhere: it takes the whole model.
        const double inf = std::numeric_limits<double>::infinity();
        Caixa alvo {inf, inf, -inf, -inf};
        for (const QPointF& p : anel) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
                alvo = {-inf, -inf, inf, inf};
                break;
            }
            alvo = {std::min(alvo.x0, p.x()), std::min(alvo.y0, p.y()), std::max(alvo.x1, p.x()),
                std::max(alvo.y1, p.y())};
        }
        double lado = 0;
        for (int t : consultar(alvo))
            lado = std::max({lado, caixas_[t].x1 - caixas_[t].x0, caixas_[t].y1 - caixas_[t].y0});
        const double m = lado + 1e-6;
        std::vector<int> tri = consultar({alvo.x0 - m, alvo.y0 - m, alvo.x1 + m, alvo.y1 + m});
        ++selo_;
        for (int t : tri)
            marca_[t] = selo_;
        for (int anelVizinho = 0; anelVizinho < 2; ++anelVizinho) {
            const size_t n = tri.size();
            for (size_t k = 0; k < n; ++k) {
                for (int c = 0; c < 3; ++c) {
                    const int v = mdt_.triangulos[3 * size_t(tri[k]) + c];
                    for (int q = inicioPonto_[v]; q < inicioPonto_[v + 1]; ++q) {
                        const int t = triangulosDoPonto_[q];
                        if (marca_[t] != selo_) {
                            marca_[t] = selo_;
                            tri.push_back(t);
                        }
                    }
                }
            }
        }
        std::sort(tri.begin(), tri.end());
        // Points renumbered in their original order.
        ++seloPonto_;
        for (int t : tri)
            for (int c = 0; c < 3; ++c)
                marcaPonto_[mdt_.triangulos[3 * size_t(t) + c]] = seloPonto_;
        std::vector<int> novo(mdt_.pontos.size(), -1);
        for (size_t i = 0; i < mdt_.pontos.size(); ++i) {
            if (marcaPonto_[i] == seloPonto_) {
                novo[i] = int(sub.pontos.size());
                sub.pontos.push_back(mdt_.pontos[i]);
            }
        }
        sub.triangulos.reserve(tri.size() * 3);
        sub.cotaMin = 1e300;
        sub.cotaMax = -1e300;
        for (int t : tri) {
            for (int c = 0; c < 3; ++c) {
                const int v = mdt_.triangulos[3 * size_t(t) + c];
                sub.triangulos.push_back(novo[v]);
                sub.cotaMin = std::min(sub.cotaMin, mdt_.pontos[v].z);
                sub.cotaMax = std::max(sub.cotaMax, mdt_.pontos[v].z);
            }
        }
        if (tri.empty())
            sub.cotaMin = sub.cotaMax = 0;
        return sub;
    }

private:
    void celulas(const Caixa& k, int* i0, int* i1, int* j0, int* j1) const
    {
        // Clamped before the cast: an infinite coordinate is the last cell, NaN the first.
        auto faixa = [](double v, int n) {
            const double f = std::floor(v);
            return !(f > 0) ? 0 : (f >= n ? n - 1 : int(f));
        };
        auto col = [&](double x) { return faixa((x - x0_) / celula_, nx_); };
        auto lin = [&](double y) { return faixa((y - y0_) / celula_, ny_); };
        *i0 = col(k.x0);
        *i1 = col(k.x1);
        *j0 = lin(k.y0);
        *j1 = lin(k.y1);
    }

    // Triangles whose box meets the box, each once.
    std::vector<int> consultar(const Caixa& q)
    {
        std::vector<int> out;
        int i0, i1, j0, j1;
        celulas(q, &i0, &i1, &j0, &j1);
        ++selo_;
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const size_t c = size_t(j) * nx_ + i;
                for (int k = inicio_[c]; k < inicio_[c + 1]; ++k) {
                    const int t = lista_[k];
                    if (marca_[t] != selo_ && caixas_[t].toca(q)) {
                        marca_[t] = selo_;
                        out.push_back(t);
                    }
                }
            }
        return out;
    }

    const Terreno::Mdt& mdt_;
    std::vector<Caixa> caixas_;
    double x0_ = 0, y0_ = 0, celula_ = 1;
    int nx_ = 1, ny_ = 1;
    std::vector<int> inicio_, lista_;
    std::vector<int> inicioPonto_, triangulosDoPonto_;
    std::vector<int> marca_, marcaPonto_;
    int selo_ = 0, seloPonto_ = 0;
};

// Plans every plot on the triangles near it: inside each plot the same slope, spacings and level lines
// as one call over the whole model, at a fraction of its cost. A level line that runs out of the part
// may start at its other end or come before another line of its level, and a line that closes outside
// the part stays one piece where the whole model may cut it in two at the point where it starts.
std::vector<Terraceamento::ResultadoTalhao> planejar(
    const Terreno::Mdt& mdt, const std::vector<Talhoes::Talhao>& talhoes, const Terraceamento::Opcoes& op)
{
    Vizinhanca perto(mdt);
    std::vector<Terraceamento::ResultadoTalhao> out;
    out.reserve(talhoes.size());
    for (const Talhoes::Talhao& t : talhoes) {
        std::vector<Terraceamento::ResultadoTalhao> r
            = Terraceamento::calcular(perto.recorte(t.anel), {t}, op);
        for (auto& x : r)
            out.push_back(std::move(x));
    }
    return out;
}

void recalcular(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;

    QStringList camadas;
    for (int i = 0; i < s->pontos->count(); ++i) {
        QListWidgetItem* it = s->pontos->item(i);
        if (it->checkState() == Qt::Checked)
            camadas << it->data(Qt::UserRole).toString();
    }
    std::vector<Terreno::Ponto3> pts;
    if (!camadas.isEmpty()) {
        const std::set<QString> escolhidas(camadas.begin(), camadas.end());
        for (const KorvPonto& p : d->points()) {
            if (p.cota != 0 && escolhidas.count(p.camada)) {
                Terreno::Ponto3 q;
                q.x = p.posicao.x();
                q.y = p.posicao.y();
                q.z = p.cota;
                pts.push_back(q);
            }
        }
    }

    const bool usarFormula = s->formula->isChecked();
    s->k->setEnabled(usarFormula);
    s->u->setEnabled(usarFormula);
    s->m->setEnabled(usarFormula);
    s->evFixo->setEnabled(!usarFormula);
    s->plantioACada->setEnabled(s->plantio->isChecked());

    QStringList faltam;
    if (usarFormula) {
        if (s->k->value() <= 0)
            faltam << QStringLiteral("K");
        if (s->u->value() <= 0)
            faltam << QStringLiteral("u");
        if (s->m->value() <= 0)
            faltam << QStringLiteral("m");
    } else if (s->evFixo->value() <= 0) {
        faltam << QStringLiteral("EV");
    }
    if (s->plantio->isChecked() && s->plantioACada->value() <= 0)
        faltam << QStringLiteral("espaçamento das linhas-guia");
    if (!faltam.isEmpty()) {
        s->resultados.clear();
        s->tabela->setRowCount(0);
        s->gerar->setEnabled(false);
        s->resumo->setText(
            QStringLiteral("Informe: ") + faltam.join(QStringLiteral(", ")) + QLatin1Char('.'));
        return;
    }

    Terreno::OpcoesMdt opMdt;
    opMdt.ladoMaximo = 0;
    const Terreno::Mdt mdt = Terreno::gerarMdt(pts, opMdt);
    const std::vector<Talhoes::Talhao> talhoes = talhoesDoDesenho(d, s->camadaTalhoes->currentText());

    Terraceamento::Opcoes op;
    op.usarFormula = usarFormula;
    op.k = s->k->value();
    op.u = s->u->value();
    op.m = s->m->value();
    op.evFixo = s->evFixo->value();
    op.plantio = s->plantio->isChecked();
    op.plantioACada = s->plantioACada->value();
    op.suavizacao = s->suavizar->isChecked() ? 2 : 0;
    s->resultados = planejar(mdt, talhoes, op);

    int linhas = 0;
    double comprimento = 0, guias = 0;
    s->tabela->setRowCount(int(s->resultados.size()));
    for (int row = 0; row < int(s->resultados.size()); ++row) {
        const Terraceamento::ResultadoTalhao& r = s->resultados[row];
        const QStringList celulas = celulasDoResultado(r) << r.observacao;
        for (int c = 0; c < celulas.size(); ++c) {
            auto* item = new QTableWidgetItem(celulas[c]);
            if (c >= 1 && c <= 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            s->tabela->setItem(row, c, item);
        }
        linhas += int(r.terracos.size());
        comprimento += r.comprimentoTerracos;
        guias += r.comprimentoGuias;
    }
    const QString parteGuias = s->plantio->isChecked()
        ? QStringLiteral(" · linhas-guia de plantio: %1 m").arg(decimal(guias, 0))
        : QString();
    s->resumo->setText(QStringLiteral("<b>%1 terraço(s)</b>, %2 m no total%3. MDT com %4 pontos.")
                           .arg(linhas)
                           .arg(decimal(comprimento, 0), parteGuias)
                           .arg(mdt.pontos.size()));
    s->gerar->setEnabled(linhas > 0);
}

// The dialog's stored preferences with their widgets ("terFixo" follows "terFormula").
std::vector<AjusteGuardado> ajustes(const Estado& s)
{
    return {{kChaveFormula, kPadraoFormula, s.formula}, {kChaveK, kPadraoFator, s.k},
        {kChaveU, kPadraoFator, s.u}, {kChaveM, kPadraoFator, s.m}, {kChaveEv, kPadraoFator, s.evFixo},
        {kChavePlantio, kPadraoPlantio, s.plantio}, {kChavePlantioACada, kPadraoFator, s.plantioACada}};
}

using Resultado = Terraceamento::ResultadoTalhao;

// Appends one KorvLinha per line that `campo` holds in every result, in result order.
void juntarLinhas(std::vector<KorvLinha>& linhas, const std::vector<Resultado>& resultados,
    std::vector<std::vector<QPointF>> Resultado::*campo, const QString& camada, const QString& cor, int estilo)
{
    for (const Resultado& r : resultados) {
        for (const auto& l : r.*campo) {
            KorvLinha k;
            k.pontos = l;
            k.camada = camada;
            k.cor = QColor(cor);
            k.estilo = estilo;
            linhas.push_back(std::move(k));
        }
    }
}

void gerarNoDesenho(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    KorvHost* host = s->janela.host;
    gravarAjustes(ajustes(*s));
    for (const QString& c : d->layers()) {
        if (c == kCamadaTerracos || c == kCamadaPlantio)
            d->removeLayer(c);
    }
    d->addLayer(kCamadaTerracos, QColor(kCorTerracos));
    std::vector<KorvLinha> linhas;
    juntarLinhas(linhas, s->resultados, &Resultado::terracos, kCamadaTerracos, kCorTerracos, 1);
    const int nTerracos = int(linhas.size());
    const bool plantio = s->plantio->isChecked();
    if (plantio) {
        d->addLayer(kCamadaPlantio, QColor(kCorPlantio));
        juntarLinhas(linhas, s->resultados, &Resultado::linhasGuia, kCamadaPlantio, kCorPlantio, 2);
    }
    if (!linhas.empty())
        d->addLines(linhas);
    host->commitChanges();
    host->showMessage(
        QStringLiteral("Terraços — %1 linha(s) de terraço na camada TERRAÇOS%2. Ctrl+Z desfaz.")
            .arg(nTerracos)
            .arg(plantio ? QStringLiteral(" e linhas-guia na camada PLANTIO EM NÍVEL") : QString()));
}

void inserirTabela(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    KorvHost* host = s->janela.host;
    std::vector<QStringList> linhas;
    int total = 0;
    double comprimento = 0;
    for (const auto& r : s->resultados) {
        linhas.push_back(celulasDoResultado(r));
        total += int(r.terracos.size());
        comprimento += r.comprimentoTerracos;
    }
    linhas.push_back({QStringLiteral("TOTAL"), QString(), QString(), QString(), QString::number(total),
        decimal(comprimento, 0)});
    std::vector<QPointF> vertices;
    for (const auto& r : s->resultados)
        for (const auto& l : r.terracos)
            vertices.insert(vertices.end(), l.begin(), l.end());
    const double altura = alturaDoTextoDaTabela(vertices);
    s->janela.encerrado = true;
    if (QWidget* w = s->janela.janela.data())
        w->close();
    d->placeTable(QStringLiteral("TERRAÇOS — ESPAÇAMENTO E COMPRIMENTO"),
        {QStringLiteral("TALHÃO"), QStringLiteral("DECLIVIDADE (%)"), QStringLiteral("EV (m)"),
            QStringLiteral("EH (m)"), QStringLiteral("TERRAÇOS"), QStringLiteral("COMPRIMENTO (m)")},
        linhas, altura);
    host->showMessage(QStringLiteral("Terraços — clique no desenho para posicionar a tabela"));
}

QDoubleSpinBox* spin(const QString& nome, double max, int dec, const QString& sufixo, const QString& dica)
{
    auto* s = new QDoubleSpinBox;
    s->setObjectName(nome);
    s->setRange(0, max);
    s->setDecimals(dec);
    s->setSuffix(sufixo);
    s->setSpecialValueText(QStringLiteral("—"));
    if (!dica.isEmpty())
        s->setToolTip(dica);
    return s;
}

} // namespace

void vindraTerracos(KorvHost* host)
{
    KorvDesenho* d = host->drawing();
    if (!d) {
        host->warning(nullptr, kTitulo, QStringLiteral("Abra um desenho primeiro."));
        return;
    }
    const QStringList camadasTalhoes = Talhoes::camadasDeTalhoes(camadasDasFechadas(d));
    QMap<QString, int> contagem; // ordered by plain code units
    for (const KorvPonto& p : d->points()) {
        if (p.cota != 0)
            ++contagem[p.camada];
    }
    if (camadasTalhoes.isEmpty() || contagem.isEmpty()) {
        host->information(nullptr, kTitulo,
            QStringLiteral("Precisa dos talhões (polígonos fechados) e dos pontos do levantamento "
                           "com cota.\n\nImporte os pontos em Ferramentas > Importar Pontos e "
                           "desenhe os talhões numa camada TALHÕES."));
        return;
    }

    auto s = std::make_shared<Estado>();

    auto* dlg = new QDialog(host->mainWindow());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setObjectName(QStringLiteral("vindraTerracosDialog"));
    dlg->setWindowTitle(QStringLiteral("Terraços e Plantio em Nível — Vindra"));
    dlg->setMinimumWidth(760);
    s->janela.host = host;
    s->janela.desenho = d;
    s->janela.janela = dlg;
    s->janela.titulo = kTitulo;

    auto* raiz = new QVBoxLayout(dlg);

    // Inputs: point layers and plots layer.
    auto* linhaTopo = new QHBoxLayout;
    auto* grpPontos = new QGroupBox(QStringLiteral("Pontos com cota (terreno)"));
    auto* lyPontos = new QVBoxLayout(grpPontos);
    s->pontos = new QListWidget;
    s->pontos->setObjectName(QStringLiteral("terPontos"));
    s->pontos->setMaximumHeight(90);
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        auto* item = new QListWidgetItem(QStringLiteral("%1  (%2 pontos)").arg(it.key()).arg(it.value()));
        item->setData(Qt::UserRole, it.key());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(d->isLayerVisible(it.key()) ? Qt::Checked : Qt::Unchecked);
        s->pontos->addItem(item);
    }
    lyPontos->addWidget(s->pontos);
    auto* grpTalhoes = new QGroupBox(QStringLiteral("Talhões"));
    auto* lyTalhoes = new QVBoxLayout(grpTalhoes);
    s->camadaTalhoes = new QComboBox;
    s->camadaTalhoes->setObjectName(QStringLiteral("terCamadaTalhoes"));
    s->camadaTalhoes->addItems(camadasTalhoes);
    s->camadaTalhoes->setCurrentIndex(Talhoes::camadaPadrao(
        camadasTalhoes, d->readData(QStringLiteral("vindraTalhoes")).value("camada").toString()));
    lyTalhoes->addWidget(s->camadaTalhoes);
    lyTalhoes->addStretch();
    linhaTopo->addWidget(grpPontos, 1);
    linhaTopo->addWidget(grpTalhoes, 1);
    raiz->addLayout(linhaTopo);

    // Terrace spacing.
    auto* grpEsp = new QGroupBox(QStringLiteral("Espaçamento entre terraços"));
    auto* grid = new QGridLayout(grpEsp);
    s->formula = new QRadioButton(
        QStringLiteral("Fórmula do IAC (Lombardi Neto):  EV = 0,4518 × K × D^0,58 × (u + m) ÷ 2"));
    s->formula->setObjectName(QStringLiteral("terFormula"));
    s->fixo = new QRadioButton(QStringLiteral("Espaçamento vertical fixo:"));
    s->fixo->setObjectName(QStringLiteral("terFixo"));
    s->k = spin(QStringLiteral("terK"), 3, 2, QString(),
        QStringLiteral("Índice do solo (erodibilidade) — pela tabela do boletim que você usa"));
    s->u = spin(QStringLiteral("terU"), 3, 2, QString(),
        QStringLiteral("Fator de uso do solo (cultura) — pela tabela do boletim"));
    s->m = spin(QStringLiteral("terM"), 3, 2, QString(),
        QStringLiteral("Fator de manejo (preparo do solo e restos culturais) — pela tabela do boletim"));
    s->evFixo = spin(QStringLiteral("terEvFixo"), 20, 2, QStringLiteral(" m"), QString());
    grid->addWidget(s->formula, 0, 0, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("K (solo):")), 1, 0);
    grid->addWidget(s->k, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("u (uso):")), 1, 2);
    grid->addWidget(s->u, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("m (manejo):")), 1, 4);
    grid->addWidget(s->m, 1, 5);
    grid->addWidget(s->fixo, 2, 0, 1, 2);
    grid->addWidget(s->evFixo, 2, 2);
    raiz->addWidget(grpEsp);

    // Level planting guide lines.
    auto* linhaPlantio = new QHBoxLayout;
    s->plantio = new QCheckBox(QStringLiteral("Linhas-guia de plantio em nível a cada"));
    s->plantio->setObjectName(QStringLiteral("terPlantio"));
    s->plantioACada = spin(QStringLiteral("terPlantioACada"), 200, 1, QStringLiteral(" m"), QString());
    s->suavizar = new QCheckBox(QStringLiteral("Suavizar"));
    s->suavizar->setObjectName(QStringLiteral("terSuavizar"));
    s->suavizar->setChecked(true);
    linhaPlantio->addWidget(s->plantio);
    linhaPlantio->addWidget(s->plantioACada);
    linhaPlantio->addSpacing(20);
    linhaPlantio->addWidget(s->suavizar);
    linhaPlantio->addStretch();
    raiz->addLayout(linhaPlantio);

    // Results.
    s->tabela = new QTableWidget(0, 7);
    s->tabela->setObjectName(QStringLiteral("terTabela"));
    s->tabela->setHorizontalHeaderLabels({QStringLiteral("Talhão"), QStringLiteral("Declividade (%)"),
        QStringLiteral("EV (m)"), QStringLiteral("EH (m)"), QStringLiteral("Terraços"),
        QStringLiteral("Comprimento (m)"), QStringLiteral("Observação")});
    s->tabela->verticalHeader()->setVisible(false);
    s->tabela->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    s->tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    s->tabela->setMinimumHeight(150);
    raiz->addWidget(s->tabela, 1);

    auto* nota
        = new QLabel(QStringLiteral("D = declividade média do talhão pelo MDT. EH = EV ÷ (D/100). Terraços "
                                    "em nível, a partir do ponto mais alto de cada talhão. Confira K, u e m "
                                    "na tabela do boletim que você usa."));
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("color:") + PluginTema::nota() + QStringLiteral(";"));
    raiz->addWidget(nota);

    s->resumo = new QLabel;
    s->resumo->setObjectName(QStringLiteral("terResumo"));
    s->resumo->setWordWrap(true);
    s->resumo->setTextFormat(Qt::AutoText);
    raiz->addWidget(s->resumo);

    auto* botoes = new QHBoxLayout;
    s->gerar = new QPushButton(QStringLiteral("Gerar no desenho"));
    s->gerar->setObjectName(QStringLiteral("terGerar"));
    auto* btTabela = new QPushButton(QStringLiteral("Inserir tabela"));
    btTabela->setObjectName(QStringLiteral("terTabelaDesenho"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"));
    botoes->addWidget(s->gerar);
    botoes->addWidget(btTabela);
    botoes->addStretch();
    botoes->addWidget(fechar);
    raiz->addLayout(botoes);

    lerAjustes(ajustes(*s));
    s->fixo->setChecked(!s->formula->isChecked());

    auto rec = [s] { recalcular(s); };
    QObject::connect(s->pontos, &QListWidget::itemChanged, dlg, rec);
    QObject::connect(s->camadaTalhoes, &QComboBox::currentIndexChanged, dlg, rec);
    for (QDoubleSpinBox* sb : {s->k, s->u, s->m, s->evFixo, s->plantioACada})
        QObject::connect(sb, &QDoubleSpinBox::valueChanged, dlg, rec);
    for (QAbstractButton* b :
        std::initializer_list<QAbstractButton*> {s->formula, s->fixo, s->plantio, s->suavizar})
        QObject::connect(b, &QAbstractButton::toggled, dlg, rec);
    QObject::connect(s->gerar, &QPushButton::clicked, dlg, [s] { gerarNoDesenho(s); });
    QObject::connect(btTabela, &QPushButton::clicked, dlg, [s] { inserirTabela(s); });
    QObject::connect(fechar, &QPushButton::clicked, dlg, &QDialog::close);

    recalcular(s);
    host->showToolWindow(dlg);
}
