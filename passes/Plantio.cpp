/*
 * Turns a plot's ring and its obstacles into a plantable area, lays straight or contour rows over
 * that area, and handles the spacing text and input totals of the plan. The path from
 * areaPlantavel is what both row functions take, while linhasEmNivel also reads the terrain under
 * the whole ring. Both return polylines that comprimento can add up. The functions keep no results
 * between calls, so the caller carries each one to the next step.
 */
#include "passes/Plantio.h"

#include "formats/Numeros.h"
#include "passes/Regioes.h"
#include "passes/Tiros.h"
#include "terrain/Terraceamento.h"

#include <QPolygonF>
#include <QRegularExpression>

#include <cmath>

namespace Plantio {

namespace {


// Values within 1e-9 of a whole number print without decimals; the rest get two, less trailing
// zeros, so 0.5 goes from "0,50" to "0,5".
QString numeroDoEspacamento(double v)
{
    if (std::abs(v - std::round(v)) <= 1e-9)
        return QString::number(static_cast<long long>(std::llround(v)));
    QString t = Numeros::br(v, 2);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    // 2.001 gives "2,00": the comma stops the loop above from eating zeros of the whole part, and
    // is then dropped itself.
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return t;
}

QString unidadeNormal(const Insumo& i) { return i.unidade.trimmed().toLower(); }

} // namespace

QPainterPath areaPlantavel(const std::vector<QPointF>& anel, const std::vector<std::vector<QPointF>>& obstaculos)
{
    if (anel.empty())
        return {};
    const QRectF b = Regioes::caixa(anel);
    Regioes::Regiao uniao;
    // Overlapping obstacles must add up; under the odd-even rule the area shared by two of them
    // would count as outside and stay plantable.
    uniao.parImpar = false;
    for (const auto& o : obstaculos) {
        if (o.size() < 3)
            continue;
        const QRectF ob = Regioes::caixa(o);
        // Boxes that merely touch pass. The negated form also skips an obstacle whose box has a
        // NaN side, since every comparison with NaN is false.
        if (!(ob.left() <= b.right() && ob.right() >= b.left() && ob.top() <= b.bottom() && ob.bottom() >= b.top()))
            continue;
        // Each obstacle with its own odd-even rule, all united.
        const Regioes::Regiao r = Regioes::simplificar(Regioes::deAnel(o));
        uniao.aneis.insert(uniao.aneis.end(), r.aneis.begin(), r.aneis.end());
    }
    QPainterPath talhao;
    talhao.addPolygon(QPolygonF(QList<QPointF>(anel.begin(), anel.end())));
    talhao.closeSubpath();
    talhao.setFillRule(Qt::OddEvenFill);
    if (uniao.vazia())
        return talhao;
    return Regioes::paraCaminho(
        Regioes::operar(Regioes::deCaminho(talhao), uniao, Regioes::Operacao::Diferenca));
}

std::vector<std::vector<QPointF>> linhasParalelas(const QPainterPath& area, double espacamento, bool escolher,
                                                  double direcao, double* direcaoUsada, QString* aviso)
{
    // With escolher set, direcao is ignored. The direction is reported before the rows are made,
    // so the caller gets it even when none come back.
    const double d = escolher ? Tiros::melhorDirecao(area, espacamento) : direcao;
    if (direcaoUsada)
        *direcaoUsada = d;
    return Tiros::passadas(area, d, espacamento, aviso);
}

std::vector<std::vector<QPointF>> linhasEmNivel(const Terreno::Mdt& mdt, const std::vector<QPointF>& anel,
                                                const QPainterPath& area, double espacamento)
{
    std::vector<std::vector<QPointF>> out;
    const QPolygonF pol(QList<QPointF>(anel.begin(), anel.end()));
    double zMin = 0, zMax = 0;
    const double D = Terraceamento::declividadeMedia(mdt, pol, &zMin, &zMax);
    // D is a percentage. Ground flatter than 0.5 % gives no rows, and the negated test also
    // refuses a NaN spacing.
    if (D < 0.5 || zMax <= zMin || !(espacamento > 0))
        return out;
    // Height drop over one spacing at the mean slope: 8 % and 3 m give 0.24 m.
    const double e = D * espacamento / 100;
    std::vector<double> niveis;
    // The first level lies half a step under the top: from 100 m with a step of 0.24 m, the levels
    // are 99.88, 99.64 and so on. The cap bounds the list when the step is tiny.
    for (double z = zMax - e / 2; z > zMin && static_cast<int>(niveis.size()) < maxNiveis; z -= e)
        niveis.push_back(z);
    const auto linhas = Terraceamento::linhasEmNivel(mdt, pol, niveis, 2);
    const Regioes::Localizador dentro(Regioes::deCaminho(area));
    for (const auto& l : linhas) {
        std::vector<QPointF> run;
        for (size_t k = 1; k < l.size(); ++k) {
            // A segment is kept or dropped whole by its midpoint, so rows end at contour vertices,
            // not exactly on the area's edge. One contour may yield several rows.
            if (dentro.contem((l[k - 1] + l[k]) / 2)) {
                if (run.empty())
                    run.push_back(l[k - 1]);
                run.push_back(l[k]);
            } else {
                if (run.size() >= 2)
                    out.push_back(std::move(run));
                // A moved-from vector has no guaranteed content, so it is emptied before the next
                // run starts.
                run.clear();
            }
        }
        // A run still open at the contour's last point has no outside segment to close it.
        if (run.size() >= 2)
            out.push_back(std::move(run));
    }
    return out;
}

double comprimento(const std::vector<std::vector<QPointF>>& linhas)
{
    double s = 0;
    for (const auto& l : linhas)
        s += Tiros::comprimento(l);
    return s;
}

// The pattern is not anchored, so text around the pair is ignored. Outputs are written only once
// both numbers are positive, so a failed read leaves them untouched.
bool lerEspacamento(const QString& texto, double* entreLinhas, double* entrePlantas)
{
    static const QRegularExpression re(
        QStringLiteral("(\\d+(?:[.,]\\d+)?)\\s*(?:m)?\\s*[x×X*]\\s*(\\d+(?:[.,]\\d+)?)"));
    const QRegularExpressionMatch m = re.match(texto);
    if (!m.hasMatch())
        return false;
    bool ok1 = false, ok2 = false;
    const double a = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok1);
    const double b = m.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok2);
    if (!ok1 || !ok2 || !(a > 0) || !(b > 0))
        return false;
    if (entreLinhas)
        *entreLinhas = a;
    if (entrePlantas)
        *entrePlantas = b;
    return true;
}

QString formatarEspacamento(double entreLinhas, double entrePlantas)
{
    return numeroDoEspacamento(entreLinhas) + QStringLiteral(" x ") + numeroDoEspacamento(entrePlantas) +
           QStringLiteral(" m");
}

std::vector<Insumo> insumosPadrao()
{
    return {
        {QStringLiteral("Adubo de base (NPK)"), 0, QStringLiteral("g"), 0},
        {QStringLiteral("Formicida (isca)"), 0, QStringLiteral("kg"), 1},
        {QStringLiteral("Herbicida (pré-plantio)"), 0, QStringLiteral("L"), 1},
    };
}

// Only base 1 multiplies by area; any other value counts planting units. For example, 150 g for
// each of 1000 units is 150000 g, returned as 150 kg.
double totalDoInsumo(const Insumo& insumo, double unidades, double areaHa)
{
    const double total = insumo.base == 1 ? insumo.dose * areaHa : insumo.dose * unidades;
    // The total is in the unit unidadeDoTotal names: grams and millilitres become kg and L on both bases.
    const QString u = unidadeNormal(insumo);
    return u == QLatin1String("g") || u == QLatin1String("ml") ? total / 1000 : total;
}

// Must convert the same units as totalDoInsumo, or the figure and its label would differ by a
// factor of 1000. Unknown units come back trimmed, with their case kept.
QString unidadeDoTotal(const Insumo& insumo)
{
    const QString u = unidadeNormal(insumo);
    if (u == QLatin1String("g"))
        return QStringLiteral("kg");
    if (u == QLatin1String("ml"))
        return QStringLiteral("L");
    if (u.startsWith(QLatin1String("unid")))
        return QStringLiteral("unid.");
    return insumo.unidade.trimmed();
}

} // namespace Plantio
