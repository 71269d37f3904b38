/*
 * Measures how a property's area is divided among land-use features, by matching drawing layers to
 * feature names and adding up their closed polylines. Stored settings become a feature list with
 * the perimeter in first place; the calculation takes that first entry as its base, and the first
 * row keeps this role in the summary and the table. Names are compared through one normalised
 * form, both when settings are read and when layers are matched. The calculated result then feeds
 * two independent outputs, the summary messages and the table cells.
 */
#include "earthworks/LandUse.h"

#include "formats/Numeros.h"
#include "spatial/Espacial.h"

#include <cmath>

namespace UsageTable {

namespace {

struct Interna {
    const char* nome;
    const char* cor;
};

// Closed means at least four stored points, the last repeating the first to within 1 cm; a
// triangle therefore needs four.
bool fechada(const std::vector<QPointF>& p)
{
    return p.size() > 3 && std::hypot(p.front().x() - p.back().x(), p.front().y() - p.back().y()) <= 0.01;
}

// Shoelace sum over the stored points. It relies on the repeated closing point for the last edge,
// and the absolute value makes the drawing direction irrelevant.
double areaDe(const std::vector<QPointF>& p)
{
    double s = 0.0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        s += p[i].x() * p[i + 1].y() - p[i + 1].x() * p[i].y();
    return std::abs(s) / 2.0;
}

// A perimeter ring (taken without its closing point) indexed for many vertex tests: edges in horizontal
// bands for the even-odd test, and in a bucket grid for the distance to the outline.
class Perimetro {
public:
    // The ring must not be empty, since its last point is dropped; compute passes only rings that
    // fechada accepted.
    explicit Perimetro(const std::vector<QPointF>& anel)
        : m_p(anel.begin(), anel.end() - 1)
    {
        const int n = static_cast<int>(m_p.size());
        const Espacial::Caixa caixa = Espacial::caixaDe(m_p);
        m_y0 = caixa.minY;
        // One band per vertex up to 4096 keeps the bands short on detailed outlines. A ring
        // without height gets a step of 1, so the band calculation never divides by zero.
        m_faixas = std::max(1, std::min(n, 4096));
        m_passo = caixa.altura() > 0 ? caixa.altura() / m_faixas : 1.0;
        m_bandas.resize(static_cast<size_t>(m_faixas));
        m_grade = Espacial::GradeBaldes(caixa.ampliada(1.0), std::max(16, n));
        for (int i = 0; i < n; ++i) {
            Espacial::Caixa e;
            e.incluir(m_p[static_cast<size_t>(i)]);
            e.incluir(m_p[static_cast<size_t>((i + 1) % n)]);
            // An edge is listed in every band its height range touches, so a point's own band
            // holds all the edges that can cross its horizontal line.
            for (int f = faixa(e.minY); f <= faixa(e.maxY); ++f)
                m_bandas[static_cast<size_t>(f)].push_back(i);
            m_grade.adicionar(i, e);
        }
    }

    // Within 0.05 m of an edge, or inside by the even-odd rule.
    bool contem(const QPointF& v) const
    {
        const int n = static_cast<int>(m_p.size());
        if (n < 3)
            return false;
        auto a = [&](int i) -> const QPointF& { return m_p[static_cast<size_t>(i)]; };
        bool perto = false;
        // The tolerance is tested first, so a polygon drawn along the perimeter is not reported as
        // outside because of small coordinate differences. The grid limits the distance tests to
        // nearby edges.
        Espacial::Caixa busca;
        busca.incluir(v);
        m_grade.paraCada(busca.ampliada(0.05), [&](int i) {
            perto = perto || Espacial::distanciaPontoSegmento(v, a(i), a((i + 1) % n)) <= 0.05;
        });
        if (perto)
            return true;
        bool dentro = false;
        for (int i : m_bandas[static_cast<size_t>(faixa(v.y()))]) {
            const QPointF& p = a(i);
            const QPointF& q = a((i + 1) % n);
            // The first condition holds only when the ends lie on different sides of the line,
            // which also rules out a zero divisor for horizontal edges.
            if ((p.y() > v.y()) != (q.y() > v.y()) && v.x() < (q.x() - p.x()) * (v.y() - p.y()) / (q.y() - p.y()) + p.x())
                dentro = !dentro;
        }
        return dentro;
    }

private:
    // Filling and lookup both use this mapping; if they differed, edges would be missed and the
    // parity would be wrong.
    int faixa(double y) const { return Espacial::celulaLimitada(y, m_y0, m_passo, m_faixas); }

    std::vector<QPointF> m_p;
    double m_y0 = 0.0, m_passo = 1.0;
    int m_faixas = 1;
    std::vector<std::vector<int>> m_bandas;
    Espacial::GradeBaldes m_grade;
};

QString ha(double m2)
{
    return Numeros::br(m2 / 10000.0, 4);
}

} // namespace

// Built once, on first use, and shared afterwards. The perimeter comes first, and every entry
// starts enabled and marked as built in.
const std::vector<Feature>& features()
{
    static const std::vector<Feature> lista = [] {
        const Interna internas[] = {
            {"Perimetro", "#e53935"},         {"Vegetação Nativa", "#1b5e20"},  {"Reserva Legal", "#7cb342"},
            {"Área Agricultável", "#f9a825"}, {"Pasto", "#c0a35a"},             {"Área Inutilizada", "#8d6e63"},
            {"Área Construída", "#90a4ae"},   {"Área Consolidada", "#d84315"},  {"APP com Vegetação", "#00897b"},
            {"APP sem Vegetação", "#ef6c00"}, {"Vegetação Exótica", "#ab47bc"},
        };
        std::vector<Feature> v;
        for (const Interna& i : internas)
            v.push_back({QString::fromUtf8(i.nome), QColor(QString::fromLatin1(i.cor)), true, true});
        return v;
    }();
    return lista;
}

const QString& remainingName()
{
    static const QString nome = QStringLiteral("Área Restante (sem feição)");
    return nome;
}

// Decomposition splits accents into separate marks, which are dropped; hyphens and underscores
// become spaces, and runs of spaces collapse. "Área_Construída" and "AREA CONSTRUIDA" both give
// "area construida".
QString normalize(const QString& name)
{
    const QString d = name.normalized(QString::NormalizationForm_D);
    QString s;
    s.reserve(d.size());
    for (const QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QLatin1Char('-') || c == QLatin1Char('_'))
            s += QLatin1Char(' ');
        else
            s += c.toLower();
    }
    return s.simplified();
}

QStringList toSettings(const std::vector<Feature>& list)
{
    QStringList linhas;
    // One tab-separated line per feature: name, colour, enabled, built in. All four values are
    // substituted in a single call, so a "%1" inside a name is not replaced again.
    for (const Feature& f : list)
        linhas << QStringLiteral("%1\t%2\t%3\t%4")
                      .arg(f.name, f.color.name(QColor::HexRgb).toLower(), f.enabled ? QStringLiteral("1") : QStringLiteral("0"),
                           f.builtIn ? QStringLiteral("1") : QStringLiteral("0"));
    return linhas;
}

// Rebuilds the feature list from stored lines, tolerating incomplete ones: a line needs a name and
// a colour field, an invalid colour becomes grey, and a missing third field means enabled.
std::vector<Feature> fromSettings(const QStringList& lines)
{
    QStringList chavesInternas;
    for (const Feature& f : features())
        chavesInternas << normalize(f.name);
    std::vector<Feature> lista;
    QStringList chaves;
    for (const QString& linha : lines) {
        const QStringList partes = linha.split(QLatin1Char('\t'));
        if (partes.size() < 2 || partes[0].trimmed().isEmpty())
            continue;
        const QString chave = normalize(partes[0]);
        // Names that differ only in case, accents or separators count as the same feature, and the
        // first line wins.
        if (chaves.contains(chave))
            continue;
        Feature f;
        f.name = partes[0].trimmed();
        f.color = QColor(partes[1]);
        if (!f.color.isValid())
            f.color = QColor(QStringLiteral("#9e9e9e"));
        f.enabled = !(partes.size() > 2 && partes[2] == QLatin1String("0"));
        // Decided by the name, not by the stored fourth field, so settings cannot change which
        // features are built in.
        f.builtIn = chavesInternas.contains(chave);
        lista.push_back(f);
        chaves << chave;
    }
    // Built-in features absent from the settings return with their defaults, which also guarantees
    // that the perimeter is found below.
    for (int i = 0; i < static_cast<int>(features().size()); ++i)
        if (!chaves.contains(chavesInternas[i]))
            lista.push_back(features()[static_cast<size_t>(i)]);
    // compute takes the first entry as the perimeter, so it is moved to the front and switched on
    // whatever the settings say.
    const QString perimetro = QStringLiteral("perimetro");
    for (size_t i = 0; i < lista.size(); ++i) {
        if (normalize(lista[i].name) != perimetro)
            continue;
        Feature p = lista[i];
        p.enabled = true;
        lista.erase(lista.begin() + static_cast<long>(i));
        lista.insert(lista.begin(), p);
        break;
    }
    return lista;
}

// The first entry of the list must be the perimeter; it is calculated even when disabled, while
// other disabled features get no row.
Result compute(const Input& input, const std::vector<Feature>& list)
{
    Result r;
    std::vector<std::vector<QPointF>> perimetros;
    // Closed polylines of each computed row, for the cover and the outside test.
    std::vector<std::vector<const std::vector<QPointF>*>> poligonosDaLinha;
    for (size_t k = 0; k < list.size(); ++k) {
        const Feature& f = list[k];
        if (k > 0 && !f.enabled)
            continue;
        Row row;
        row.name = f.name;
        row.color = f.color;
        const QString chave = normalize(f.name);
        // Several layers can match one feature, for example "Pasto" and "PASTO", and their areas
        // are added together.
        for (const QString& camada : input.layers)
            if (normalize(camada) == chave) {
                row.layers << camada;
                row.found = true;
            }
        std::vector<const std::vector<QPointF>*> poligonos;
        bool algumaLigada = false;
        for (const QString& camada : row.layers)
            algumaLigada = algumaLigada || input.layersOn.contains(camada);
        // A feature counts as off only when all its matching layers are off. If some are on, the
        // polylines on those are measured and the rest are passed over.
        if (row.found && !algumaLigada) {
            row.layerOff = true;
        } else {
            for (const Polyline& pl : input.polylines) {
                if (!row.layers.contains(pl.layer) || !input.layersOn.contains(pl.layer))
                    continue;
                if (!fechada(pl.points)) {
                    ++row.openPolylines;
                    continue;
                }
                // A perimeter that crosses itself has no area to share out.
                if (r.rows.empty() && Espacial::anelSeCruza(pl.points)) {
                    ++row.crossingPolygons;
                    continue;
                }
                ++row.polygons;
                row.area += areaDe(pl.points);
                // Points into the input's polylines without copying, which holds because the input
                // stays unchanged during the call.
                poligonos.push_back(&pl.points);
                if (r.rows.empty())
                    perimetros.push_back(pl.points);
            }
        }
        r.rows.push_back(row);
        poligonosDaLinha.push_back(poligonos);
    }
    if (r.rows.empty())
        return r;
    r.perimeterArea = r.rows.front().area;
    // Without a valid perimeter ring there is nothing to subtract from or test against, so the
    // remaining area and outside counts keep their initial values.
    if (perimetros.empty())
        return r;
    std::vector<std::vector<QPointF>> coberturas;
    for (size_t i = 1; i < r.rows.size(); ++i)
        for (const auto* p : poligonosDaLinha[i])
            coberturas.push_back(*p);
    // The clamp matters beyond rounding: summary and build treat a negative remaining area as not
    // calculated and would leave it out.
    r.remainingArea = std::max(0.0, uncoveredArea(perimetros, coberturas));
    // The rings are indexed once here, before the vertex loops, because each vertex may be tested
    // against every perimeter.
    std::vector<Perimetro> indexados;
    for (const auto& per : perimetros)
        indexados.emplace_back(per);
    for (size_t i = 1; i < r.rows.size(); ++i)
        for (const auto* p : poligonosDaLinha[i])
            for (const QPointF& v : *p) {
                bool dentro = false;
                for (const Perimetro& per : indexados)
                    dentro = dentro || per.contem(v);
                // The first vertex outside all the perimeters settles it; leaving the loop there
                // counts the polygon once, however many vertices lie outside.
                if (!dentro) {
                    ++r.rows[i].outsidePolygons;
                    break;
                }
            }
    return r;
}

QStringList summary(const Result& result)
{
    QStringList l;
    if (result.rows.empty())
        return l;
    // The cases run from most to least decisive. Crossing polygons choose the message only when no
    // valid one remains; otherwise they appear just in the warnings further down.
    const Row& per = result.rows.front();
    if (per.layerOff)
        l << QStringLiteral("⚠ Perímetro: camada desligada — o % fica sem base");
    else if (per.polygons > 0)
        l << QStringLiteral("✔ Perímetro: %1 polígono(s) fechado(s) — %2 ha").arg(per.polygons).arg(ha(per.area));
    else if (per.crossingPolygons > 0)
        l << QStringLiteral("⚠ Perímetro: nenhum polígono válido — o % fica sem base");
    else
        l << QStringLiteral("⚠ Perímetro: nenhum polígono fechado — o % fica sem base");
    int comArea = 0;
    QStringList vazias;
    for (size_t i = 1; i < result.rows.size(); ++i) {
        const Row& r = result.rows[i];
        // Rows with their layer off are neither counted nor listed as empty, since their area is
        // unknown; they get their own warning below.
        if (r.layerOff)
            continue;
        if (r.polygons > 0)
            ++comArea;
        else
            vazias << r.name;
    }
    l << QStringLiteral("✔ %1 feição(ões) com área%2")
             .arg(comArea)
             .arg(vazias.isEmpty() ? QString()
                                   : QStringLiteral(" · %1 vazia(s) (%2)").arg(vazias.size()).arg(vazias.join(QStringLiteral(", "))));
    if (result.remainingArea >= 0)
        l << QStringLiteral("✔ Área restante (sem feição): %1 ha").arg(ha(result.remainingArea));
    for (const Row& r : result.rows) {
        if (r.layerOff)
            l << QStringLiteral("⚠ %1: camada desligada — não contabilizada").arg(r.name);
        if (r.openPolylines > 0)
            l << QStringLiteral("⚠ %1: %2 polilinha(s) aberta(s) ignorada(s)").arg(r.name).arg(r.openPolylines);
        if (r.outsidePolygons > 0)
            l << QStringLiteral("⚠ %1: %2 polígono(s) com parte fora do Perímetro").arg(r.name).arg(r.outsidePolygons);
        if (r.crossingPolygons > 0)
            l << QStringLiteral("⚠ %1: %2 polígono(s) que se cruza(m) — não contabilizado(s)").arg(r.name).arg(r.crossingPolygons);
    }
    return l;
}

// Header and cells must test the same options in the same order, or the columns shift. An
// areaUnits of 1 hides square metres, 2 hides hectares, and other values show both.
Table build(const Result& result, const Options& options)
{
    Table t;
    const QString traco = QStringLiteral("—");
    t.header << QStringLiteral("Feição");
    if (options.showCount)
        t.header << QStringLiteral("Nº");
    if (options.areaUnits != 1)
        t.header << QStringLiteral("Área (m²)");
    if (options.areaUnits != 2)
        t.header << QStringLiteral("Área (ha)");
    if (options.showPercent)
        t.header << QStringLiteral("%");
    // Without a perimeter area the share is a dash. The perimeter itself is 100 by definition; 25
    // ha within 200 ha gives 12.5 %.
    auto parte = [&](double area, bool primeira) {
        if (!(result.perimeterArea > 0))
            return traco;
        return Numeros::br(primeira ? 100.0 : area / result.perimeterArea * 100.0, 2);
    };
    auto celulas = [&](const QString& nome, const QString& contagem, double area, const QString& pct) {
        QStringList c{nome};
        if (options.showCount)
            c << contagem;
        if (options.areaUnits != 1)
            c << Numeros::br(area, 2);
        if (options.areaUnits != 2)
            c << Numeros::br(area / 10000.0, 4);
        if (options.showPercent)
            c << pct;
        return c;
    };
    for (size_t i = 0; i < result.rows.size(); ++i) {
        const Row& r = result.rows[i];
        if (r.layerOff)
            continue;
        // Hiding empty features does not apply to the perimeter, which stays as the reference row
        // even with no area.
        if (!options.showEmpty && r.polygons == 0 && i > 0)
            continue;
        if (i == 0)
            t.perimeterRow = static_cast<int>(t.rows.size());
        t.rows.push_back(celulas(i == 0 ? QStringLiteral("Perímetro (área total)") : r.name,
                                 QString::number(r.polygons), r.area, parte(r.area, i == 0)));
        // Rows, colours and sources grow together, so one index addresses all three. The source is
        // a shared copy, so the table does not depend on the result staying alive.
        t.colors.push_back(r.color);
        t.sources.push_back(std::make_shared<const Row>(r));
    }
    // The remaining area belongs to no feature, so it carries an invalid colour and a null source;
    // code reading the sources has to allow for that.
    if (result.remainingArea >= 0) {
        t.rows.push_back(celulas(remainingName(), traco, result.remainingArea, parte(result.remainingArea, false)));
        t.colors.push_back(QColor());
        t.sources.push_back(nullptr);
    }
    return t;
}

} // namespace UsageTable
