/*
 * Builds named plots from the closed polylines and texts of a drawing, works out their areas, and
 * saves and restores their attributes. The assembly closes each ring, names it from the texts
 * inside, sorts the plots into reading order and then makes the names unique. The attributes are
 * keyed by those names, so they are applied after assembly. The summary by crop adds up areas that
 * calcularAreas must have filled in before. Text comparisons go through one normalising function,
 * so case, accents and spacing make no difference to them.
 */
#include "plots/Talhoes.h"

#include "formats/Numeros.h"
#include "plots/UsageTable.h"
#include "spatial/Espacial.h"

#include <QHash>
#include <QJsonValue>
#include <QLineF>
#include <QPolygonF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace Talhoes {

namespace {

// Lower case, accents removed, white space collapsed: "Talhão  12" -> "talhao 12".
QString normal(QString s)
{
    static const QRegularExpression marcas(QStringLiteral("[\\x{0300}-\\x{036f}]"));
    // Decomposition turns "ã" into "a" plus a separate mark, which the next line can then remove.
    // The sign "º" is not split by this form, so the plot-name pattern can still match it.
    s = s.toLower().normalized(QString::NormalizationForm_D);
    s.remove(marcas);
    return s.simplified();
}

bool afastados(const QPointF& a, const QPointF& b, double tol)
{
    // A distance equal to the tolerance still counts as the same point.
    return QLineF(a, b).length() > tol;
}

QPointF centroide(const std::vector<QPointF>& anel)
{
    size_t n = anel.size();
    // The repeated closing point is dropped because the modulus below already joins the last point
    // to the first.
    if (n > 1 && !afastados(anel.front(), anel.back(), 1e-9))
        --n;
    if (n == 0)
        return {};
    const QPointF p0 = anel.front();
    double a = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < n; ++i) {
        // Working relative to the first point keeps the products small; with map coordinates in
        // the millions the differences would otherwise drown in rounding.
        const QPointF pi = anel[i] - p0;
        const QPointF pj = anel[(i + 1) % n] - p0;
        const double cruz = pi.x() * pj.y() - pj.x() * pi.y();
        // The sum is twice the signed area, hence the division by 3a at the end. A square of side
        // 2 from the origin gives a = 8 and cx = 24, so x = 24 / 24 = 1. The direction of drawing
        // cancels out, as both sums change sign.
        a += cruz;
        cx += (pi.x() + pj.x()) * cruz;
        cy += (pi.y() + pj.y()) * cruz;
    }
    // A ring without area would divide by about zero, so its first point stands in as the centre.
    if (std::abs(a) < 1e-12)
        return p0;
    return p0 + QPointF(cx / (3 * a), cy / (3 * a));
}

// Whether `candidato` extends the current choice: longer, and starting with it once both are normalised
// ("T-1 A" after "T-1", "Pivô Norte A" after "Pivô Norte"), or the name of one of its pieces where the
// choice was too long to take a letter whole.
bool estende(const QString& candidato, const QString& escolha)
{
    if (candidato.size() > escolha.size() && normal(candidato).startsWith(normal(escolha)))
        return true;
    // The second way to qualify needs the base plus exactly one space and one capital: for the
    // base "Gleba Sul" (9 characters), "Gleba Sul B" has 11. Requiring a base shorter than the
    // choice rules out a choice that has no piece suffix to strip.
    const QString base = baseDasPecas(escolha);
    return base.size() < escolha.size() && candidato.size() == base.size() + 2
           && candidato.at(base.size()) == QLatin1Char(' ') && candidato.back().isUpper()
           && normal(candidato.left(base.size())) == normal(base);
}

// The name a plot takes from the texts inside it (`perto`: indices into `textos` of those whose point may
// lie inside, ascending); empty when none qualifies.
QString nomeDosTextos(const std::vector<QPointF>& anel, const std::vector<Texto>& textos, const std::vector<int>& perto)
{
    // Matches measures with decimals such as "12,5 ha" or "3.20 m" anywhere in a text; these
    // describe a plot but do not name it.
    static const QRegularExpression rotuloDeArea(QStringLiteral("\\d+[.,]\\d+\\s*(ha|m)"));
    const QPolygonF poligono(QVector<QPointF>(anel.begin(), anel.end()));
    const QRectF caixa = poligono.boundingRect();
    QString escolha;
    // 0 means no name yet, 1 a free text, 2 a text that looks like a plot name. With "Sede", "T-3"
    // and "Sede A" in that order, "T-3" replaces "Sede", and "Sede A" is then ignored.
    int prioridade = 0;
    for (int k : perto) {
        const Texto& t = textos[size_t(k)];
        // The cheap box test comes first, so the polygon test runs just for texts that can be
        // inside.
        if (t.pos.x() < caixa.left() || t.pos.x() > caixa.right() || t.pos.y() < caixa.top()
            || t.pos.y() > caixa.bottom())
            continue;
        if (!poligono.containsPoint(t.pos, Qt::OddEvenFill))
            continue;
        const QString candidato = t.texto.simplified();
        // Texts of more than 30 characters are treated as notes, not names.
        if (candidato.isEmpty() || candidato.size() > 30)
            continue;
        if (pareceNomeDeTalhao(candidato)) {
            // A plot name takes over from a free text whatever their order; among plot names the
            // first one stays unless a later one extends it.
            if (prioridade != 2) {
                escolha = candidato;
                prioridade = 2;
            } else if (estende(candidato, escolha)) {
                escolha = candidato;
            }
        } else if (candidato.contains(rotuloDeArea)) {
            continue;
        } else if (prioridade == 0) {
            escolha = candidato;
            prioridade = 1;
        } else if (prioridade == 1 && estende(candidato, escolha)) {
            // The pieces of a split plot named by a free text keep the old text beside their own labels.
            escolha = candidato;
        }
    }
    return escolha;
}

// The texts near each ring through a bucket grid over the text points, so that assembly does not test
// every text against every plot; each list ascending, as the naming rule reads texts in input order.
std::vector<std::vector<int>> textosPerto(const std::vector<std::vector<QPointF>>& aneis, const std::vector<Texto>& textos)
{
    // One list per ring under the same index, so a ring that is skipped below keeps an empty list
    // and later gets a generated name.
    std::vector<std::vector<int>> perto(aneis.size());
    Espacial::Caixa todos;
    for (const Texto& t : textos)
        todos.incluir(t.pos);
    if (textos.empty() || !todos.finita()) {
        // Points that are not finite cannot be filed: every text is examined, as the rule reads them.
        std::vector<int> cada(textos.size());
        for (size_t k = 0; k < textos.size(); ++k)
            cada[k] = int(k);
        for (auto& p : perto)
            p = cada;
        return perto;
    }
    Espacial::GradeBaldes grade(todos, static_cast<long long>(textos.size()));
    for (size_t k = 0; k < textos.size(); ++k) {
        Espacial::Caixa c;
        c.incluir(textos[k].pos);
        grade.adicionar(int(k), c);
    }
    for (size_t i = 0; i < aneis.size(); ++i) {
        const Espacial::Caixa c = Espacial::caixaDe(aneis[i]);
        // A ring whose box misses the box around all the texts cannot contain one of them.
        if (!c.finita() || !c.cruza(todos))
            continue;
        // The grid gives just candidates; the exact test is made in nomeDosTextos. Sorting
        // restores the input order, on which the choice between equal texts depends.
        grade.paraCada(c, [&](int k) { perto[i].push_back(k); });
        std::sort(perto[i].begin(), perto[i].end());
    }
    return perto;
}

// Reading order: horizontal bands from the north, then west to east.
void ordenarParaLeitura(std::vector<Talhao>& talhoes)
{
    if (talhoes.empty())
        return;
    double maxY = talhoes.front().centro.y(), minY = maxY;
    for (const Talhao& t : talhoes) {
        maxY = std::max(maxY, t.centro.y());
        minY = std::min(minY, t.centro.y());
    }
    // A band is a twentieth of the north-south span, with a tiny minimum so that plots in one row
    // do not divide by zero. Over a span of 1000 the bands are 50 high: centres 30 and 45 below
    // the top share band 0 and are ordered by x, while one 60 below falls in band 1.
    const double h = std::max((maxY - minY) / 20.0, 0.000001);
    // Bands run 0 to 20 for finite coordinates; anything else goes first instead of overflowing the int.
    auto faixa = [&](const Talhao& t) {
        const double f = (maxY - t.centro.y()) / h;
        return std::isfinite(f) ? static_cast<int>(f) : 0;
    };
    // The stable sort leaves plots with the same band and x in their input order, so the numbering
    // does not change between runs.
    std::stable_sort(talhoes.begin(), talhoes.end(), [&](const Talhao& a, const Talhao& b) {
        const int fa = faixa(a), fb = faixa(b);
        if (fa != fb)
            return fa < fb;
        return a.centro.x() < b.centro.x();
    });
}

// Drawing names used once are kept; the others become "T-01", "T-02", ... never repeating a used name.
void nomesUnicos(std::vector<Talhao>& talhoes)
{
    // All drawing names are counted before one is replaced, so a generated name cannot collide
    // with a name that appears later in the list.
    QHash<QString, int> usados;
    for (const Talhao& t : talhoes)
        if (t.nomeDoDesenho)
            ++usados[t.nome];
    int k = 1;
    for (Talhao& t : talhoes) {
        // The names "A", "B", "B" become "A", "T-01", "T-02": both holders of a repeated name lose
        // it, since nothing tells which one should keep it.
        if (t.nomeDoDesenho && usados.value(t.nome) == 1)
            continue;
        t.nomeDoDesenho = false;
        int n = k;
        QString nome;
        for (;; ++n) {
            nome = QStringLiteral("T-%1").arg(n, 2, 10, QLatin1Char('0'));
            // Names taken from the drawing are passed over, even repeated ones: two plots called
            // "T-01" become "T-02" and "T-03".
            if (!usados.contains(nome))
                break;
        }
        t.nome = nome;
        ++usados[nome];
        // The numbers up to n are all in use by now, so the next search starts after it.
        k = n + 1;
    }
}

// Overlap of positive area; touching boxes and boxes without width or height do not intersect.
bool caixasSeCruzam(const Espacial::Caixa& a, const Espacial::Caixa& b)
{
    return std::min(a.maxX, b.maxX) > std::max(a.minX, b.minX) && std::min(a.maxY, b.maxY) > std::max(a.minY, b.minY);
}

// The area by cross products relative to the first point, for the sake of precision as in
// centroide. A repeated closing point adds zero, so open and closed rings give the same result.
double areaRelativa(const std::vector<QPointF>& anel)
{
    const size_t n = anel.size();
    if (n == 0)
        return 0;
    const QPointF p0 = anel.front();
    double s = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPointF a = anel[i] - p0;
        const QPointF b = anel[(i + 1) % n] - p0;
        s += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(s) / 2.0;
}

} // namespace

// ---- Reading the drawing ----

QString camadaRotulos()
{
    return QStringLiteral("TALHÕES - RÓTULOS");
}

bool poliFechada(const std::vector<QPointF>& pontos)
{
    // A closed triangle already has 4 points, its first one repeated, so anything shorter encloses
    // no area. The ends may differ by up to 0.01 drawing units.
    return pontos.size() > 3 && !afastados(pontos.front(), pontos.back(), 0.01);
}

bool textoEntraNaMontagem(const QString& camada, const QString& texto)
{
    if (camada.endsWith(QStringLiteral(" - MAPA")) || !camadaPodeTerTalhoes(camada))
        return false;
    // On the label layer, texts pass only if they read like a plot name, so the other texts there
    // cannot become names.
    if (camada == camadaRotulos() && !pareceNomeDeTalhao(texto))
        return false;
    return true;
}

bool camadaPodeTerTalhoes(const QString& camada)
{
    return !camada.startsWith(QStringLiteral("MDT - "));
}

QStringList camadasDeTalhoes(const QStringList& camadasDasFechadas)
{
    QStringList lista;
    for (const QString& c : camadasDasFechadas)
        if (camadaPodeTerTalhoes(c) && !lista.contains(c))
            lista << c;
    // The locale's own comparison sorts accented layer names where the user expects them, not
    // after "Z".
    std::sort(lista.begin(), lista.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return lista;
}

int camadaPadrao(const QStringList& camadas, const QString& guardada)
{
    // Without layers the result is -1, which callers must not use as an index. Otherwise the
    // stored layer wins, then the first one containing "talh", then the first in the list.
    if (camadas.isEmpty())
        return -1;
    if (!guardada.isEmpty())
        for (int i = 0; i < camadas.size(); ++i)
            if (camadas[i].compare(guardada, Qt::CaseInsensitive) == 0)
                return i;
    for (int i = 0; i < camadas.size(); ++i)
        if (camadas[i].contains(QStringLiteral("talh"), Qt::CaseInsensitive))
            return i;
    return 0;
}

// ---- Assembly ----

std::vector<QPointF> fecharAnel(const std::vector<QPointF>& pontos)
{
    std::vector<QPointF> anel = pontos;
    // The end is compared at 1e-9, much tighter than in poliFechada, so a ring that closes only
    // roughly gets an exact closing point. An empty ring stays empty.
    if (!anel.empty() && afastados(anel.front(), anel.back(), 1e-9))
        anel.push_back(anel.front());
    return anel;
}

std::vector<Talhao> montar(const std::vector<std::vector<QPointF>>& polilinhas, const std::vector<Texto>& textos)
{
    // The result does not follow the input's indices: polylines of 3 points or fewer are dropped
    // and the rest are sorted. Use indiceDoAnel to find a polyline again.
    std::vector<Talhao> talhoes;
    std::vector<std::vector<QPointF>> aneis;
    for (const auto& poli : polilinhas)
        if (poli.size() > 3)
            aneis.push_back(fecharAnel(poli));
    // The candidates are looked up for all rings before the loop, because the loop moves each ring
    // out of aneis.
    const std::vector<std::vector<int>> perto = textosPerto(aneis, textos);
    for (size_t i = 0; i < aneis.size(); ++i) {
        Talhao t;
        t.anel = std::move(aneis[i]);
        t.centro = centroide(t.anel);
        t.nome = nomeDosTextos(t.anel, textos, perto[i]);
        t.nomeDoDesenho = !t.nome.isEmpty();
        talhoes.push_back(std::move(t));
    }
    // Sorting comes before naming, so the generated numbers run from north to south and west to
    // east.
    ordenarParaLeitura(talhoes);
    nomesUnicos(talhoes);
    return talhoes;
}

bool pareceNomeDeTalhao(const QString& texto)
{
    // The pattern is written without accents or capitals because it is applied to normalised text.
    // "Talhão nº 12 B" becomes "talhao nº 12 b" and matches; "Talhão Norte" has no number and does
    // not.
    static const QRegularExpression padrao(
        QStringLiteral("^(t|th|tl|talhao|talh|gleba|quadra|lote|area)\\s*[-.:nº°]*\\s*\\d+\\s?[a-z]?$"));
    return padrao.match(normal(texto)).hasMatch();
}

// Compares the rings point by point from their first vertex, so the same outline started at
// another vertex or drawn the other way round is not found and gives -1.
int indiceDoAnel(const std::vector<Talhao>& talhoes, const std::vector<QPointF>& pontos, double tol)
{
    const std::vector<QPointF> anel = fecharAnel(pontos);
    for (size_t i = 0; i < talhoes.size(); ++i) {
        const auto& outro = talhoes[i].anel;
        if (outro.size() != anel.size())
            continue;
        bool igual = true;
        for (size_t k = 0; k < anel.size() && igual; ++k)
            igual = !afastados(anel[k], outro[k], tol);
        if (igual)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Areas ----

double areaAnel(const std::vector<QPointF>& anel)
{
    if (anel.size() < 3)
        return 0;
    double s = 0;
    for (size_t i = 0; i + 1 < anel.size(); ++i)
        s += anel[i].x() * anel[i + 1].y() - anel[i + 1].x() * anel[i].y();
    // The closing edge is added only for an open ring; in a closed one the loop has already
    // covered it. A rectangle of 4 by 3 sums to 24 and returns 12.
    if (afastados(anel.front(), anel.back(), 1e-9))
        s += anel.back().x() * anel.front().y() - anel.front().x() * anel.back().y();
    return std::abs(s) / 2.0;
}

void calcularAreas(std::vector<Talhao>& talhoes, const std::vector<std::vector<QPointF>>& descontos)
{
    std::vector<std::vector<QPointF>> aneis;
    std::vector<Espacial::Caixa> caixas;
    for (const auto& d : descontos) {
        // A skipped outline is left out of both lists, because aneis and caixas are read with one
        // index.
        if (d.size() <= 3)
            continue;
        aneis.push_back(fecharAnel(d));
        caixas.push_back(Espacial::caixaDe(aneis.back()));
    }
    for (Talhao& t : talhoes) {
        t.areaTotal = areaRelativa(t.anel);
        t.areaUtil = t.areaTotal;
        // With nothing to subtract, the usable area stays equal to the total.
        if (aneis.empty() || t.anel.empty())
            continue;
        const Espacial::Caixa caixa = Espacial::caixaDe(t.anel);
        std::vector<std::vector<QPointF>> perto;
        // The box test leaves just the outlines that can overlap this plot, which keeps the costly
        // overlay small.
        for (size_t i = 0; i < aneis.size(); ++i)
            if (caixasSeCruzam(caixa, caixas[i]))
                perto.push_back(aneis[i]);
        if (perto.empty())
            continue;
        const double u = UsageTable::uncoveredArea({fecharAnel(t.anel)}, perto);
        // The result is held between 0 and the total, so rounding in the overlay cannot make a
        // usable area negative or larger than the plot: 1000.002 of 1000 becomes 1000.
        t.areaUtil = std::min(t.areaTotal, std::max(u, 0.0));
    }
}

bool descontarPorPadrao(const QString& camada)
{
    // The terms are unaccented because the layer name is normalised first. Short words carry word
    // boundaries, so "rio" does not match inside "escritório"; stems such as "construc" are left
    // open to match "Construções".
    static const QRegularExpression padrao(QStringLiteral(
        "\\bapp\\b|reserva|\\brl\\b|estrada|carreador|aceiro|sede|benfeitoria|construc|edificac|hidrograf|"
        "\\brio\\b|lago|represa|acude|barragem|curso d|vegetacao nativa|mata"));
    return normal(camada).contains(padrao);
}

// ---- Attributes, colours, summary ----

QStringList usos()
{
    return {QStringLiteral("Agricultura"), QStringLiteral("Floresta plantada"), QStringLiteral("Pastagem"),
            QStringLiteral("Fruticultura"), QStringLiteral("Outro")};
}

QJsonObject paraJson(const std::vector<Talhao>& talhoes)
{
    // The records are keyed by plot name, which is why names must be unique: a second plot of the
    // same name would overwrite the first. Geometry and areas are not stored.
    QJsonObject fichas;
    for (const Talhao& t : talhoes) {
        QJsonObject f;
        f.insert(QStringLiteral("uso"), t.uso);
        f.insert(QStringLiteral("cultura"), t.cultura);
        f.insert(QStringLiteral("variedade"), t.variedade);
        f.insert(QStringLiteral("safra"), t.safra);
        f.insert(QStringLiteral("espacamento"), t.espacamento);
        fichas.insert(t.nome, f);
    }
    QJsonObject obj;
    obj.insert(QStringLiteral("v"), 1);
    obj.insert(QStringLiteral("fichas"), fichas);
    return obj;
}

void aplicarJson(std::vector<Talhao>& talhoes, const QJsonObject& obj)
{
    // A missing or malformed entry yields an empty object, and the plots then stay as they were.
    const QJsonObject fichas = obj.value(QStringLiteral("fichas")).toObject();
    for (Talhao& t : talhoes) {
        // A plot without a record keeps its attributes, but a record that lacks a field clears
        // that field, as a missing value reads as an empty string.
        if (!fichas.contains(t.nome))
            continue;
        const QJsonObject f = fichas.value(t.nome).toObject();
        t.uso = f.value(QStringLiteral("uso")).toString();
        t.cultura = f.value(QStringLiteral("cultura")).toString();
        t.variedade = f.value(QStringLiteral("variedade")).toString();
        t.safra = f.value(QStringLiteral("safra")).toString();
        t.espacamento = f.value(QStringLiteral("espacamento")).toString();
    }
}

QColor corDaCultura(const QString& cultura, int indice)
{
    struct Conhecida {
        const char* prefixo;
        const char* cor;
    };
    static const Conhecida conhecidas[] = {
        {"soja", "#e6c229"},     {"milho", "#f08a24"},    {"cana", "#9ccc65"},        {"cafe", "#8d5a3b"},
        {"feijao", "#c0623e"},   {"trigo", "#d9b26f"},    {"algodao", "#e8e8e8"},     {"arroz", "#c5e1a5"},
        {"laranja", "#ff9800"},  {"citros", "#ff9800"},   {"pastagem", "#b5d36b"},    {"pasto", "#b5d36b"},
        {"eucalipto", "#2e7d32"}, {"pinus", "#00695c"},   {"seringueira", "#558b2f"}, {"teca", "#6d8b2f"},
        {"mogno", "#7b4a2e"},
    };
    static const char* const paleta[8] = {"#5c9ded", "#c76bd6", "#4fb3a9", "#e57373",
                                          "#ffd54f", "#a1887f", "#90a4ae", "#7986cb"};
    const QString n = normal(cultura);
    // Matching by prefix lets "Café arábica" take the colour of "cafe"; the first entry that fits
    // wins.
    for (const Conhecida& c : conhecidas)
        if (n.startsWith(QLatin1String(c.prefixo)))
            return QColor(QLatin1String(c.cor));
    // The mask wraps the index round the 8 colours, so 10 gives entry 2, and a negative index
    // still lands inside the palette.
    return QColor(QLatin1String(paleta[indice & 7]));
}

std::vector<LinhaResumo> resumoPorCultura(const std::vector<Talhao>& talhoes)
{
    std::map<QString, LinhaResumo> porChave;
    for (const Talhao& t : talhoes) {
        // Only the outer spaces are removed, so spellings that differ in case or accents make
        // separate lines; plots without a crop share one line.
        QString chave = t.cultura.trimmed();
        if (chave.isEmpty())
            chave = QStringLiteral("(sem cultura)");
        LinhaResumo& l = porChave[chave];
        l.cultura = chave;
        ++l.quantidade;
        l.areaTotal += t.areaTotal;
        l.areaUtil += t.areaUtil;
    }
    std::vector<LinhaResumo> linhas;
    for (const auto& par : porChave)
        linhas.push_back(par.second);
    // Largest usable area first. The map delivers the lines in order of crop name, and the stable
    // sort keeps that order where areas are equal.
    std::stable_sort(linhas.begin(), linhas.end(),
                     [](const LinhaResumo& a, const LinhaResumo& b) { return a.areaUtil > b.areaUtil; });
    return linhas;
}

QString ha(double m2)
{
    // Takes square metres: 25000 m² is passed on as 2.5 ha.
    return Numeros::br(m2 / 10000.0, 4);
}

} // namespace Talhoes
