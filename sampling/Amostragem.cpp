#include "sampling/Amostragem.h"

#include "formats/Numeros.h"
#include "spatial/Espacial.h"
#include "spatial/Paralelo.h"

#include <QPainter>
#include <QPolygonF>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace Amostragem {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QPolygonF poligono(const std::vector<QPointF>& anel)
{
    QPolygonF p;
    p.reserve(static_cast<qsizetype>(anel.size()));
    for (const QPointF& q : anel)
        p.append(q);
    return p;
}

// ---- Sampling grid ----

// One edge of a polygon as QPolygonF::containsPoint sees it: ends ordered by y, horizontal edges left out.
struct Aresta {
    double x1, y1, x2, y2;
};

std::vector<Aresta> arestas(const QPolygonF& p)
{
    std::vector<Aresta> r;
    if (p.isEmpty())
        return r;
    r.reserve(static_cast<size_t>(p.size()));
    auto juntar = [&r](const QPointF& a, const QPointF& b) {
        double x1 = a.x(), y1 = a.y(), x2 = b.x(), y2 = b.y();
        if (qFuzzyCompare(y1, y2))
            return;
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        r.push_back({x1, y1, x2, y2});
    };
    for (qsizetype i = 1; i < p.size(); ++i)
        juntar(p[i - 1], p[i]);
    if (p.last() != p.first())
        juntar(p.last(), p.first());
    return r;
}

// A square grid of candidates: columns west to east from x0, rows north to south from y0.
struct Grade {
    double d = 0, x0 = 0, y0 = 0;
    int nx = 0, ny = 0;
    double x(int k) const { return x0 + k * d; }
    double y(int j) const { return y0 - j * d; }
};

Grade gradeDoFator(const QRectF& caixa, double s, double f)
{
    Grade g;
    g.d = s * f;
    const double w = caixa.width(), h = caixa.height();
    const double cx = caixa.x() + w / 2, cy = caixa.y() + h / 2;
    g.nx = static_cast<int>(std::clamp(std::ceil(w / g.d), 1.0, 1e9));
    g.ny = static_cast<int>(std::clamp(std::ceil(h / g.d), 1.0, 1e9));
    g.x0 = cx - (g.nx - 1) * g.d / 2;
    g.y0 = cy + (g.ny - 1) * g.d / 2;
    return g;
}

// The edges filed by horizontal bands of the polygon's height, so that a row looks only at the edges
// of its band: each edge sits in every band its closed y-span touches, and since the band of a y is
// monotone in y, an edge with y1 <= y < y2 is always in the band of y.
class ArestasPorFaixa {
public:
    explicit ArestasPorFaixa(std::vector<Aresta> as) : m_as(std::move(as))
    {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Aresta& a : m_as) {
            if (std::isfinite(a.y1) && std::isfinite(a.y2)) {
                lo = std::min(lo, a.y1);
                hi = std::max(hi, a.y2);
            }
        }
        m_n = static_cast<int>(std::clamp<size_t>(m_as.size(), 1, 4096));
        m_y0 = std::isfinite(lo) ? lo : 0.0;
        m_passo = std::isfinite(lo) && hi > lo ? (hi - lo) / m_n : 1.0;
        std::vector<int> conta(static_cast<size_t>(m_n) + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int> pos(m_inicio.begin(), m_inicio.end());
            for (size_t i = 0; i < m_as.size(); ++i) {
                const Aresta& a = m_as[i];
                // Edges with an end that is not finite go in every band: they are rare and never wrong there.
                const bool finita = std::isfinite(a.y1) && std::isfinite(a.y2);
                const int b0 = finita ? faixa(a.y1) : 0, b1 = finita ? faixa(a.y2) : m_n - 1;
                for (int b = b0; b <= b1; ++b) {
                    if (pass == 0)
                        ++conta[static_cast<size_t>(b) + 1];
                    else
                        m_lista[static_cast<size_t>(pos[static_cast<size_t>(b)]++)] = static_cast<int>(i);
                }
            }
            if (pass == 0) {
                m_inicio.assign(static_cast<size_t>(m_n) + 1, 0);
                for (int b = 0; b < m_n; ++b)
                    m_inicio[static_cast<size_t>(b) + 1] = m_inicio[static_cast<size_t>(b)] + conta[static_cast<size_t>(b) + 1];
                m_lista.resize(static_cast<size_t>(m_inicio.back()));
            }
        }
    }

    // Calls f(edge) for every edge that may span y (the caller makes the exact test).
    template <class F> void naFaixa(double y, F f) const
    {
        if (m_lista.empty() || std::isnan(y))
            return;
        const int b = faixa(y);
        for (int k = m_inicio[static_cast<size_t>(b)]; k < m_inicio[static_cast<size_t>(b) + 1]; ++k)
            f(m_as[static_cast<size_t>(m_lista[static_cast<size_t>(k)])]);
    }

private:
    int faixa(double y) const { return Espacial::celulaLimitada(y, m_y0, m_passo, m_n); }

    std::vector<Aresta> m_as;
    double m_y0 = 0, m_passo = 1;
    int m_n = 1;
    std::vector<int> m_inicio = std::vector<int>(2, 0);
    std::vector<int> m_lista;
};

// The candidates inside the polygon by an even-odd scan of each row: the crossings of the edges with a
// row are found as QPolygonF::containsPoint finds them (same comparisons, same arithmetic), so the points
// are exactly those that test inside one by one. With `saida` null only the count is made.
int varrer(const ArestasPorFaixa& as, const Grade& g, std::vector<double>& xs, std::vector<QPointF>* saida)
{
    int total = 0;
    for (int j = 0; j < g.ny; ++j) {
        const double y = g.y(j);
        xs.clear();
        as.naFaixa(y, [&](const Aresta& a) {
            if (y >= a.y1 && y < a.y2) {
                const double x = a.x1 + ((a.x2 - a.x1) / (a.y2 - a.y1)) * (y - a.y1);
                if (!std::isnan(x))
                    xs.push_back(x);
            }
        });
        if (xs.empty())
            continue;
        std::sort(xs.begin(), xs.end());
        size_t antes = 0; // crossings at or west of the candidate
        for (int k = 0; k < g.nx; ++k) {
            const double px = g.x(k);
            while (antes < xs.size() && xs[antes] <= px)
                ++antes;
            if (antes == xs.size() && antes % 2 == 0)
                break;
            if (antes % 2 == 1) {
                ++total;
                if (saida)
                    saida->push_back(QPointF(px, y));
            }
        }
    }
    return total;
}

constexpr double kMaxCandidatos = 2e8;

// The one point of a plot no grid point falls in: its centroid when inside, else the mean of the ring
// points at 0, n/3 and 2n/3 (the centroid again for an empty ring).
QPointF unicoPonto(const Talhoes::Talhao& t, const QPolygonF& p)
{
    if (p.containsPoint(t.centro, Qt::OddEvenFill) || t.anel.empty())
        return t.centro;
    const size_t n = t.anel.size();
    const QPointF& a = t.anel[0];
    const QPointF& b = t.anel[n / 3];
    const QPointF& c = t.anel[2 * n / 3];
    return QPointF((a.x() + b.x() + c.x()) / 3, (a.y() + b.y() + c.y()) / 3);
}

double areaDoAnel(const std::vector<QPointF>& anel)
{
    if (anel.size() < 2)
        return 0.0;
    double soma = 0;
    for (size_t i = 0; i + 1 < anel.size(); ++i)
        soma += anel[i].x() * anel[i + 1].y() - anel[i + 1].x() * anel[i].y();
    return std::abs(soma / 2);
}

// The plot's points; false (no points) when its finest grid would test more than kMaxCandidatos
// candidates (a plot of a million hectares at the finest density).
bool pontosDoTalhao(const Talhoes::Talhao& t, double area, double s, std::vector<double>& cortes,
                    std::vector<QPointF>* saida)
{
    const QPolygonF p = poligono(t.anel);
    const QRectF caixa = p.boundingRect();
    // An outline off the drawing's plane (coordinates that are not finite) gets no grid, only the single
    // point.
    const bool plano = std::isfinite(caixa.x()) && std::isfinite(caixa.y()) && std::isfinite(caixa.width())
                       && std::isfinite(caixa.height());
    if (!plano) {
        *saida = {unicoPonto(t, p)};
        return true;
    }
    if (!(caixa.width() * caixa.height() / (0.49 * area) < kMaxCandidatos))
        return false;
    const ArestasPorFaixa as(arestas(p));
    const double alvo = std::max(1.0, std::round(areaDoAnel(t.anel) / area));

    double melhorFator = 1.0;
    double melhorDist = std::abs(varrer(as, gradeDoFator(caixa, s, 1.0), cortes, nullptr) - alvo);
    double f = 0.70;
    for (int i = 0; i < 71; ++i, f += 0.01) {
        const double dist = std::abs(varrer(as, gradeDoFator(caixa, s, f), cortes, nullptr) - alvo);
        if (dist < melhorDist || (dist == melhorDist && std::abs(f - 1) < std::abs(melhorFator - 1))) {
            melhorDist = dist;
            melhorFator = f;
        }
    }
    std::vector<QPointF>& pontos = *saida;
    pontos.clear();
    varrer(as, gradeDoFator(caixa, s, melhorFator), cortes, &pontos);
    if (pontos.empty())
        pontos = {unicoPonto(t, p)};
    return true;
}

// ---- Field files ----

// The text without the characters XML 1.0 forbids (controls but TAB, CR and LF; lone surrogates;
// U+FFFE and U+FFFF), escaped for element content and attributes.
QString xmlTexto(const QString& s)
{
    QString limpo;
    limpo.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            limpo += c;
            limpo += s[++i];
            continue;
        }
        const char16_t u = c.unicode();
        const bool permitido = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF)
                               || (u >= 0xE000 && u <= 0xFFFD);
        if (permitido)
            limpo += c;
    }
    return limpo.toHtmlEscaped();
}

// A CSV field, in double quotes (quotes doubled) when it holds the separator, a quote, CR or LF.
QString campoCsv(const QString& s)
{
    if (!s.contains(QLatin1Char(';')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\r'))
        && !s.contains(QLatin1Char('\n')))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// ---- Laboratory report ----

QString normal(const QString& s)
{
    QString d = s.toLower().normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (QChar c : d)
        if (c.unicode() < 0x300 || c.unicode() > 0x36F)
            r += c;
    return r.simplified();
}

bool numero(QString s, double* v)
{
    s = s.trimmed();
    s.remove(QLatin1Char(' '));
    if (s.isEmpty())
        return false;
    if (s.contains(QLatin1Char(',')) && s.contains(QLatin1Char('.')))
        s.remove(QLatin1Char('.'));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.startsWith(QLatin1Char('<')) || s.startsWith(QLatin1Char('>')) || s.startsWith(QChar(0x2264))
        || s.startsWith(QChar(0x2265)))
        s.remove(0, 1);
    bool ok = false;
    const double x = s.toDouble(&ok);
    // "nan", "inf" and overflowing exponents are not results a laboratory reports.
    if (!ok || !std::isfinite(x))
        return false;
    *v = x;
    return true;
}

QString limparCelula(const QString& s)
{
    QString t = s.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    return t;
}

// Splits the text into records of fields under RFC 4180: a field that starts with a double quote runs to
// the closing quote (separators and line breaks inside belong to it, "" is one quote). Records end at LF
// or CR LF; empty records are dropped. *aberta is the position of a quote that never closes, else -1.
std::vector<QStringList> registros(QStringView t, QChar sep, qsizetype* aberta)
{
    std::vector<QStringList> r;
    QStringList atual;
    QString campo;
    bool aspas = false, inicioDoCampo = true, vazio = true;
    *aberta = -1;
    auto fecharCampo = [&] {
        atual.append(campo);
        campo.clear();
        inicioDoCampo = true;
    };
    auto fecharRegistro = [&] {
        if (!vazio) {
            fecharCampo();
            r.push_back(atual);
        }
        atual.clear();
        campo.clear();
        inicioDoCampo = true;
        vazio = true;
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (aspas) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < t.size() && t[i + 1] == QLatin1Char('"')) {
                    campo += c;
                    ++i;
                } else {
                    aspas = false;
                }
            } else {
                campo += c;
            }
            continue;
        }
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n'))) {
            if (c == QLatin1Char('\r'))
                ++i;
            fecharRegistro();
            continue;
        }
        vazio = false;
        if (c == sep) {
            fecharCampo();
            continue;
        }
        if (c == QLatin1Char('"') && inicioDoCampo) {
            campo.clear(); // blanks before the opening quote
            aspas = true;
            *aberta = i;
            inicioDoCampo = false;
            continue;
        }
        campo += c;
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            inicioDoCampo = false;
    }
    if (!aspas)
        *aberta = -1;
    fecharRegistro();
    return r;
}

// Separator of the header record: ";" when it holds one outside quotes, else TAB, else ",".
QChar separadorDoCabecalho(QStringView t)
{
    bool aspas = false, tab = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('"'))
            aspas = !aspas;
        else if (!aspas && c == QLatin1Char('\n'))
            break;
        else if (!aspas && c == QLatin1Char(';'))
            return QLatin1Char(';');
        else if (!aspas && c == QLatin1Char('\t'))
            tab = true;
    }
    return tab ? QLatin1Char('\t') : QLatin1Char(',');
}

// ---- Fertility map ----

const std::array<QColor, 5>& rampa()
{
    static const std::array<QColor, 5> cores = {QColor(0xd7, 0x30, 0x27), QColor(0xfc, 0x8d, 0x59),
        QColor(0xfe, 0xe0, 0x8b), QColor(0x91, 0xcf, 0x60), QColor(0x1a, 0x98, 0x50)};
    return cores;
}

QColor corDaClasse(int i, int n, bool inverter)
{
    double t = n > 1 ? double(i) / (n - 1) : 0.0;
    if (inverter)
        t = 1 - t;
    const double f = 4 * t;
    const int s = std::min(static_cast<int>(std::floor(f)), 3);
    const double u = f - s;
    const QColor& a = rampa()[static_cast<size_t>(s)];
    const QColor& b = rampa()[static_cast<size_t>(s + 1)];
    auto canal = [u](int x, int y) { return static_cast<int>((y - x) * u + x); };
    return QColor(canal(a.red(), b.red()), canal(a.green(), b.green()), canal(a.blue(), b.blue()), 255);
}

constexpr double kMaxCelulas = 3000000.0;
constexpr double kNoCentro = 1e-12;

// The samples in structure-of-arrays form for the inverse-distance loop. Values beyond 1e150 in size are
// scaled down by `escala` so that the weighted sums cannot overflow; the mean is scaled back.
struct AmostrasIdw {
    std::vector<double> x, y, v;
    double escala = 1.0;
};

AmostrasIdw prepararIdw(const std::vector<std::pair<QPointF, double>>& validas)
{
    AmostrasIdw a;
    double maior = 0;
    for (const auto& s : validas)
        maior = std::max(maior, std::abs(s.second));
    if (maior > 1e150)
        a.escala = maior;
    for (const auto& s : validas) {
        a.x.push_back(s.first.x());
        a.y.push_back(s.first.y());
        a.v.push_back(s.second / a.escala);
    }
    return a;
}

// Four doubles side by side (the compiler's vector extension): one AVX register where the processor has
// it, two SSE2 registers otherwise; the clone is picked when the program loads.
typedef double Quatro __attribute__((vector_size(32)));

// Sums of the weights and weighted values and the smallest squared distance over samples [0, fim), fim
// a multiple of 8. The divisions are the cost, so they run eight at a time in independent sums.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void somasIdw(const double* xs, const double* ys, const double* vs, size_t fim, double cx, double cy, double* sw,
              double* swv, double* menor)
{
    const double inf = std::numeric_limits<double>::infinity();
    const Quatro um = {1, 1, 1, 1}, px = {cx, cx, cx, cx}, py = {cy, cy, cy, cy};
    Quatro sw0 = {0, 0, 0, 0}, sw1 = sw0, swv0 = sw0, swv1 = sw0, m0 = {inf, inf, inf, inf}, m1 = m0;
    for (size_t i = 0; i < fim; i += 8) {
        Quatro x0, y0, v0, x1, y1, v1;
        std::memcpy(&x0, xs + i, sizeof x0);
        std::memcpy(&y0, ys + i, sizeof y0);
        std::memcpy(&v0, vs + i, sizeof v0);
        std::memcpy(&x1, xs + i + 4, sizeof x1);
        std::memcpy(&y1, ys + i + 4, sizeof y1);
        std::memcpy(&v1, vs + i + 4, sizeof v1);
        const Quatro dx0 = x0 - px, dy0 = y0 - py, dx1 = x1 - px, dy1 = y1 - py;
        const Quatro d0 = dx0 * dx0 + dy0 * dy0, d1 = dx1 * dx1 + dy1 * dy1;
        const Quatro w0 = um / d0, w1 = um / d1;
        sw0 += w0;
        sw1 += w1;
        swv0 += w0 * v0;
        swv1 += w1 * v1;
        m0 = d0 < m0 ? d0 : m0;
        m1 = d1 < m1 ? d1 : m1;
    }
    const Quatro sw2 = sw0 + sw1, swv2 = swv0 + swv1, m2 = m0 < m1 ? m0 : m1;
    *sw = (sw2[0] + sw2[1]) + (sw2[2] + sw2[3]);
    *swv = (swv2[0] + swv2[1]) + (swv2[2] + swv2[3]);
    *menor = std::min(std::min(m2[0], m2[1]), std::min(m2[2], m2[3]));
}

// The inverse-distance mean (power 2) at (cx, cy), in the scaled values; NaN when the weights sum to 0.
// A sample within 1e-6 m of the centre gives its own value: the first such one in input order.
double idwNaCelula(const AmostrasIdw& a, double cx, double cy)
{
    const size_t n = a.x.size();
    const double* xs = a.x.data();
    const double* ys = a.y.data();
    const double* vs = a.v.data();
    const size_t fim = n - n % 8;
    double sw = 0, swv = 0, menor = std::numeric_limits<double>::infinity();
    if (fim > 0)
        somasIdw(xs, ys, vs, fim, cx, cy, &sw, &swv, &menor);
    for (size_t i = fim; i < n; ++i) {
        const double dx = xs[i] - cx, dy = ys[i] - cy;
        const double d = dx * dx + dy * dy;
        const double w = 1.0 / d;
        sw += w;
        swv += w * vs[i];
        menor = std::min(menor, d);
    }
    if (menor < kNoCentro) {
        for (size_t k = 0; k < n; ++k) {
            const double dx = xs[k] - cx, dy = ys[k] - cy;
            if (dx * dx + dy * dy < kNoCentro)
                return vs[k];
        }
    }
    if (!(sw > 0))
        return kNaN;
    return swv / sw;
}

} // namespace

// ---- Sampling grid ----

std::vector<Amostra> gerarGrade(const std::vector<Talhoes::Talhao>& talhoes, double haPorAmostra, QString* erro)
{
    std::vector<Amostra> r;
    if (!(haPorAmostra > 0) || talhoes.empty())
        return r;
    const double area = haPorAmostra * 10000;
    const double s = std::sqrt(area);
    std::vector<double> cortes;
    std::vector<QPointF> pontos;
    for (const Talhoes::Talhao& t : talhoes) {
        if (!pontosDoTalhao(t, area, s, cortes, &pontos)) {
            if (erro)
                *erro = QStringLiteral("A grade de amostragem é fina demais para o talhão %1 (mais de 200 milhões "
                                       "de pontos a testar). Aumente a área por amostra.")
                            .arg(t.nome);
            return {};
        }
        int numero = 0;
        for (const QPointF& p : pontos) {
            ++numero;
            r.push_back({t.nome + QLatin1Char('-') + QStringLiteral("%1").arg(numero, 2, 10, QLatin1Char('0')),
                t.nome, p});
        }
    }
    return r;
}

// ---- Field files ----

QString csvParaCampo(const std::vector<Amostra>& amostras)
{
    QString s = QStringLiteral("amostra;talhao;E;N\r\n");
    for (const Amostra& a : amostras)
        s += campoCsv(a.nome) + QLatin1Char(';') + campoCsv(a.talhao) + QLatin1Char(';')
             + Numeros::fixo(a.ponto.x(), 3) + QLatin1Char(';') + Numeros::fixo(a.ponto.y(), 3)
             + QStringLiteral("\r\n");
    return s;
}

QString gpx(const std::vector<Amostra>& amostras, const std::vector<QPointF>& lonLat)
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<gpx version=\"1.1\" creator=\"Korvendo\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n");
    const size_t n = std::min(amostras.size(), lonLat.size());
    for (size_t i = 0; i < n; ++i)
        s += QStringLiteral("<wpt lat=\"") + Numeros::fixo(lonLat[i].y(), 8) + QStringLiteral("\" lon=\"")
             + Numeros::fixo(lonLat[i].x(), 8) + QStringLiteral("\"><name>") + xmlTexto(amostras[i].nome)
             + QStringLiteral("</name><desc>") + xmlTexto(amostras[i].talhao) + QStringLiteral("</desc></wpt>\n");
    s += QStringLiteral("</gpx>\n");
    return s;
}

QString kml(const std::vector<Amostra>& amostras, const std::vector<QPointF>& lonLat)
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
                               "<name>Amostras de solo</name>\n");
    const size_t n = std::min(amostras.size(), lonLat.size());
    for (size_t i = 0; i < n; ++i)
        s += QStringLiteral("<Placemark><name>") + xmlTexto(amostras[i].nome) + QStringLiteral("</name><description>")
             + xmlTexto(amostras[i].talhao) + QStringLiteral("</description><Point><coordinates>")
             + Numeros::fixo(lonLat[i].x(), 9) + QLatin1Char(',') + Numeros::fixo(lonLat[i].y(), 9)
             + QStringLiteral(",0</coordinates></Point></Placemark>\n");
    s += QStringLiteral("</Document>\n</kml>\n");
    return s;
}

std::vector<Amostra> associarTalhoes(std::vector<Amostra> amostras, const std::vector<Talhoes::Talhao>& talhoes)
{
    std::vector<QPolygonF> ps;
    ps.reserve(talhoes.size());
    for (const Talhoes::Talhao& t : talhoes)
        ps.push_back(poligono(t.anel));
    for (Amostra& a : amostras)
        for (size_t i = 0; i < ps.size(); ++i)
            if (ps[i].containsPoint(a.ponto, Qt::OddEvenFill)) {
                a.talhao = talhoes[i].nome;
                break;
            }
    return amostras;
}

// ---- Laboratory report ----

Laudo lerLaudoCsv(const QString& texto)
{
    Laudo laudo;
    // Leading blank lines go first: the header is the first line with something on it.
    qsizetype inicio = 0;
    while (inicio < texto.size()) {
        qsizetype fim = texto.indexOf(QLatin1Char('\n'), inicio);
        if (fim < 0)
            fim = texto.size();
        if (!QStringView(texto).mid(inicio, fim - inicio).trimmed().isEmpty())
            break;
        inicio = fim + 1;
    }
    // UTF-16 read as bytes: every other character is a NUL.
    if (texto.contains(QChar(0))) {
        laudo.erro = QStringLiteral("O laudo tem caracteres nulos: parece texto Unicode (UTF-16) sem a marca de "
                                    "início. Salve-o de novo como CSV.");
        return laudo;
    }
    const QStringView resto = inicio < texto.size() ? QStringView(texto).mid(inicio) : QStringView();
    const QChar sep = separadorDoCabecalho(resto);
    qsizetype aberta = -1;
    std::vector<QStringList> linhas = registros(resto, sep, &aberta);
    const QString aspas = aberta < 0 ? QString()
                                     : QStringLiteral("As aspas abertas na linha %1 do laudo não se fecham.")
                                           .arg(QStringView(texto).left(inicio + aberta).count(QLatin1Char('\n')) + 1);
    if (linhas.size() < 2 && !aspas.isEmpty()) {
        laudo.erro = aspas;
        return laudo;
    }
    if (linhas.size() < 2) {
        laudo.erro = QStringLiteral("O arquivo precisa de uma linha de títulos e pelo menos uma amostra.");
        return laudo;
    }
    for (QStringList& l : linhas)
        for (QString& c : l)
            c = limparCelula(c);
    const QStringList& titulos = linhas[0];

    static const QRegularExpression nomeRe(QStringLiteral("^(amostra|ponto|id|nome|identifica|codigo|n[ºo°]?\\s*amostra)"));
    int colNome = 0;
    for (int i = 0; i < titulos.size(); ++i)
        if (nomeRe.match(normal(titulos[i])).hasMatch()) {
            colNome = i;
            break;
        }

    std::vector<int> colunas;
    for (int c = 0; c < titulos.size(); ++c) {
        if (c == colNome || titulos[c].isEmpty())
            continue;
        long long cheias = 0, numericas = 0;
        for (size_t l = 1; l < linhas.size(); ++l) {
            if (c >= linhas[l].size() || linhas[l][c].isEmpty())
                continue;
            ++cheias;
            double v;
            if (numero(linhas[l][c], &v))
                ++numericas;
        }
        if (cheias > 0 && 2 * numericas >= cheias) {
            colunas.push_back(c);
            laudo.atributos.append(titulos[c]);
        }
    }
    for (size_t l = 1; l < linhas.size(); ++l) {
        const QStringList& linha = linhas[l];
        if (colNome >= linha.size() || linha[colNome].isEmpty())
            continue;
        std::vector<double> vals;
        vals.reserve(colunas.size());
        for (int c : colunas) {
            double v = kNaN;
            if (c < linha.size())
                numero(linha[c], &v);
            vals.push_back(v);
        }
        laudo.valores[linha[colNome].trimmed().toUpper()] = std::move(vals);
    }
    if (!aspas.isEmpty())
        laudo.erro = aspas;
    else if (colunas.empty())
        laudo.erro = QStringLiteral("Não achei colunas com números no laudo.");
    return laudo;
}

int coluna(const QStringList& titulos, const QString& chave)
{
    const QString k = chave.toLower();
    for (int i = 0; i < titulos.size(); ++i) {
        QString t = normal(titulos[i]);
        t.remove(QLatin1Char(' '));
        auto ini = [&t](const char* p) { return t.startsWith(QLatin1String(p)); };
        bool ok = false;
        if (k == QLatin1String("v"))
            ok = t == QLatin1String("v") || t == QLatin1String("v%") || ini("v%") || ini("v(%)") || ini("satbases")
                 || ini("saturacaoporbases");
        else if (k == QLatin1String("ctc"))
            ok = ini("ctc") || t == QLatin1String("t") || ini("t(");
        else if (k == QLatin1String("sb"))
            ok = t == QLatin1String("sb") || ini("sb(") || ini("somadebases");
        else if (k == QLatin1String("argila"))
            ok = ini("argila");
        if (ok)
            return i;
    }
    return -1;
}

QString decodificarTexto(const QByteArray& bytes)
{
    // A spreadsheet's "Unicode text" is UTF-16 with its byte-order mark.
    const bool le = bytes.startsWith("\xFF\xFE"), be = bytes.startsWith("\xFE\xFF");
    if (le || be) {
        QStringDecoder utf16(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return utf16(bytes.mid(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString t = utf8(bytes);
    if (utf8.hasError()) {
        // Spreadsheets on Windows save "ANSI": Windows-1252, which is Latin-1 but for 0x80-0x9F.
        static const char16_t cp1252[32] = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,
            0x2030, 0x160, 0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
            0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};
        t = QString::fromLatin1(bytes);
        for (QChar& c : t)
            if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
                c = QChar(cp1252[c.unicode() - 0x80]);
    }
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    return t;
}

// ---- Fertility map, legend and liming ----

Mapa gerarMapa(const std::vector<Talhoes::Talhao>& talhoes, const std::vector<std::pair<QPointF, double>>& amostras,
               double celula, int classes, bool inverter)
{
    // Values that are not finite numbers and samples off the drawing's plane are not drawn.
    std::vector<std::pair<QPointF, double>> validas;
    for (const auto& a : amostras)
        if (std::isfinite(a.second) && std::isfinite(a.first.x()) && std::isfinite(a.first.y()))
            validas.push_back(a);
    if (validas.empty() || talhoes.empty() || !(celula > 0) || !std::isfinite(celula))
        return {};

    std::vector<QPolygonF> polis;
    Espacial::Caixa caixa;
    for (const Talhoes::Talhao& t : talhoes) {
        polis.push_back(poligono(t.anel));
        for (const QPointF& p : t.anel)
            caixa.incluir(p);
    }
    const double w = caixa.largura(), h = caixa.altura();
    if (!(w > 0) || !(h > 0) || !caixa.finita() || !std::isfinite(w * h))
        return {};
    if (w * h / (celula * celula) > kMaxCelulas)
        celula = std::sqrt(w * h / kMaxCelulas);
    // A sliver of an extent must not give a raster of millions of columns either.
    celula = std::max(celula, std::max(w, h) / kMaxCelulas);
    const int nx = std::max(1, static_cast<int>(std::ceil(w / celula)));
    const int ny = std::max(1, static_cast<int>(std::ceil(h / celula)));

    Mapa m;
    m.x0 = caixa.minX;
    m.y0 = caixa.minY;
    m.largura = nx * celula;
    m.altura = ny * celula;
    m.celula = celula;

    QImage dono(nx, ny, QImage::Format_RGB32);
    QImage imagem(nx, ny, QImage::Format_ARGB32);
    if (dono.isNull() || imagem.isNull())
        return {};
    dono.fill(0);
    {
        QPainter p(&dono);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        for (size_t k = 0; k < polis.size(); ++k) {
            QPolygonF px;
            px.reserve(polis[k].size());
            for (const QPointF& q : polis[k])
                px.append(QPointF((q.x() - m.x0) / celula, (m.y0 + m.altura - q.y()) / celula));
            p.setBrush(QColor::fromRgb(static_cast<QRgb>(k + 1)));
            p.drawPolygon(px, Qt::OddEvenFill);
        }
    }

    const int n = std::clamp(classes, 2, 9);
    m.minimo = m.maximo = validas[0].second;
    for (const auto& a : validas) {
        m.minimo = std::min(m.minimo, a.second);
        m.maximo = std::max(m.maximo, a.second);
    }
    double r = m.maximo - m.minimo;
    // Halves keep the range finite for values near the largest double.
    const bool metade = !std::isfinite(r);
    const double rCalc = metade ? m.maximo / 2 - m.minimo / 2 : r;
    const double minCalc = metade ? m.minimo / 2 : m.minimo;
    for (int i = 0; i < n; ++i) {
        Classe c;
        c.minimo = metade ? 2 * (minCalc + i * (rCalc / n)) : m.minimo + i * r / n;
        c.maximo = metade ? 2 * (minCalc + (i + 1) * (rCalc / n)) : m.minimo + (i + 1) * r / n;
        c.cor = corDaClasse(i, n, inverter);
        m.classes.push_back(c);
    }
    std::vector<QRgb> cores;
    for (const Classe& c : m.classes)
        cores.push_back(c.cor.rgba());

    const size_t nt = talhoes.size();
    m.mediaPorTalhao.assign(nt, 0.0);
    m.areaPorTalhao.assign(nt, 0.0);
    std::vector<double> soma(nt, 0.0);
    const AmostrasIdw idwDados = prepararIdw(validas);
    const double areaCelula = celula * celula;

    // The values of the cells, each row on its own (so on any core); then the sums in row order, as one
    // pass over the cells would make them.
    std::vector<double> valores(static_cast<size_t>(nx) * ny, kNaN);
    const uchar* donos = dono.constBits();
    const qsizetype bytesDono = dono.bytesPerLine();
    Espacial::emParalelo(ny, [&](int j) {
        const QRgb* linhaDono = reinterpret_cast<const QRgb*>(donos + j * bytesDono);
        double* v = valores.data() + static_cast<size_t>(j) * nx;
        const double cy = m.y0 + m.altura - (j + 0.5) * celula;
        for (int k = 0; k < nx; ++k) {
            const unsigned idx = linhaDono[k] & 0xFFFFFFu;
            if (idx >= 1 && idx <= nt)
                v[k] = idwNaCelula(idwDados, m.x0 + (k + 0.5) * celula, cy);
        }
    });

    imagem.fill(Qt::transparent);
    for (int j = 0; j < ny; ++j) {
        const QRgb* linhaDono = reinterpret_cast<const QRgb*>(dono.constScanLine(j));
        QRgb* linha = reinterpret_cast<QRgb*>(imagem.scanLine(j));
        for (int k = 0; k < nx; ++k) {
            const unsigned idx = linhaDono[k] & 0xFFFFFFu;
            const double vEscalado = valores[static_cast<size_t>(j) * nx + k];
            if (std::isnan(vEscalado))
                continue;
            const double v = vEscalado * idwDados.escala;
            int cls = 0;
            if (r > 0 || metade) {
                const double t = metade ? (v / 2 - minCalc) / rCalc * n : (v - m.minimo) / r * n;
                cls = !(t > 0) ? 0 : (t >= n - 1 ? n - 1 : static_cast<int>(t));
            }
            linha[k] = cores[static_cast<size_t>(cls)];
            m.classes[static_cast<size_t>(cls)].area += areaCelula;
            m.areaPorTalhao[idx - 1] += areaCelula;
            soma[idx - 1] += vEscalado * areaCelula;
        }
    }
    for (size_t k = 0; k < nt; ++k)
        m.mediaPorTalhao[k] = m.areaPorTalhao[k] > 0 ? soma[k] / m.areaPorTalhao[k] * idwDados.escala : kNaN;
    m.imagem = imagem;
    return m;
}

QImage legenda(const Mapa& mapa, const QString& titulo, int decimais, const QStringList& rotulos)
{
    const int n = static_cast<int>(mapa.classes.size());
    const int altura = 90 + 44 * n;
    QImage img(640, altura, QImage::Format_ARGB32);
    img.fill(QColor(255, 255, 255, 235));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 0, 638, altura - 2));

    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(26);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.drawText(QRectF(18, 14, 603, 39), Qt::AlignLeft | Qt::AlignVCenter, titulo);

    f.setPixelSize(24);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    double total = 0;
    for (const Classe& c : mapa.classes)
        total += c.area;
    for (int row = 0; row < n; ++row) {
        const int i = n - 1 - row;
        const Classe& c = mapa.classes[static_cast<size_t>(i)];
        const double y = 70 + 44 * row;
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.setBrush(c.cor);
        p.drawRect(QRectF(18, y + 6, 53, 29));
        p.setPen(QColor(0x22, 0x22, 0x22));
        p.setBrush(Qt::NoBrush);
        const QString rotulo = i < rotulos.size()
                                   ? rotulos[i]
                                   : Numeros::br(c.minimo, decimais) + QStringLiteral(" a ") + Numeros::br(c.maximo, decimais);
        p.drawText(QRectF(86, y, 279, 41), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
        QString direita = Numeros::br(c.area / 10000, 2) + QStringLiteral(" ha  ");
        if (total > 0)
            direita += Numeros::br(c.area / total * 100, 1) + QLatin1Char('%');
        p.drawText(QRectF(366, y, 255, 41), Qt::AlignRight | Qt::AlignVCenter, direita);
    }
    return img;
}

double necessidadeCalagem(double v1, double ctc, double v2, double prnt)
{
    if (!(prnt > 0) || std::isnan(v1) || std::isnan(ctc))
        return kNaN;
    const double nc = (v2 - v1) * ctc / prnt;
    return nc > 0 ? nc : 0.0;
}

double idw(const std::vector<std::pair<QPointF, double>>& amostras, const QPointF& p, double potencia)
{
    double sw = 0, swv = 0;
    for (const auto& a : amostras) {
        if (std::isnan(a.second))
            continue;
        const double dx = a.first.x() - p.x(), dy = a.first.y() - p.y();
        const double d2 = dx * dx + dy * dy;
        if (d2 < kNoCentro)
            return a.second;
        const double w = potencia == 2 ? 1.0 / d2 : 1.0 / std::pow(d2, potencia / 2);
        sw += w;
        swv += w * a.second;
    }
    return sw > 0 ? swv / sw : kNaN;
}

} // namespace Amostragem
