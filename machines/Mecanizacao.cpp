/*
 * Keeps each machine's slope limit in a JSON object in the settings, runs the slope calculation of
 * the plots against one limit, and turns the results into table rows, a worksheet and positions in
 * the drawing. Stored bytes are read and then parsed as separate steps, so that an absent value
 * and an unreadable one stay distinct when a limit is written. The analysis gives one result per
 * plot and one for all rings together, and the table and the worksheet take their plot figures
 * from the same derivation.
 */
#include "machines/Mecanizacao.h"

#include "formats/Configuracoes.h"
#include "formats/Numeros.h"
#include "spatial/Paralelo.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace Mecanizacao {

namespace {

const QString kGrade = QStringLiteral("GRADE DE ESTAQUEAMENTO");
// camadaDaMaquina() builds names that start with this text; if the two drift apart,
// camadaDeManchas() no longer recognises those layers.
const QString kPrefixoManchas = QStringLiteral("ACIMA DO LIMITE");

QByteArray bruto(const QSettings& cfg)
{
    const QVariant v = cfg.value(chaveLimites());
    return v.isValid() ? v.toByteArray() : QByteArray();
}

Limites interpretar(const QByteArray& bytes)
{
    Limites l;
    // Null bytes mean an absent key: no limits, but not ilegivel either, so gravarLimite() makes
    // no spare copy.
    if (bytes.isNull()) return l;
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        l.ilegivel = true;
        return l;
    }
    l.maquinas = doc.object();
    return l;
}

QString ha4(double m2)
{
    return Talhoes::ha(m2);
}

} // namespace

QString chaveLimites()
{
    return QStringLiteral("VINDRA/mecLimites");
}

QString chaveMaquina()
{
    return QStringLiteral("VINDRA/mecMaquina");
}

QString chaveMinimo()
{
    return QStringLiteral("VINDRA/mecMinimo");
}

QString chaveReserva()
{
    return QStringLiteral("VINDRA/mecLimitesReserva");
}

QString chaveDaReserva(const QSettings& cfg)
{
    return Configuracoes::chaveDaReserva(cfg, chaveReserva(), bruto(cfg));
}

Limites lerLimites(const QSettings& cfg)
{
    return interpretar(bruto(cfg));
}

double limiteDe(const QJsonObject& limites, const QString& maquina)
{
    const QJsonValue v = limites.value(maquina);
    // A limit stored as text, such as "12", counts as none.
    return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : 0.0;
}

QString nomeParecido(const QJsonObject& limites, const QString& maquina)
{
    for (auto it = limites.begin(); it != limites.end(); ++it) {
        if (it.key() != maquina && it.key().compare(maquina, Qt::CaseInsensitive) == 0) return it.key();
    }
    return QString();
}

QStringList nomesOrdenados(const QJsonObject& limites)
{
    QStringList nomes = limites.keys();
    nomes.sort(Qt::CaseInsensitive);
    return nomes;
}

QByteArray bytesDosLimites(const QJsonObject& limites)
{
    return QJsonDocument(limites).toJson(QJsonDocument::Compact);
}

bool gravarLimite(QSettings& cfg, const QString& maquina, double valor, QJsonObject* resultado, QString* erro)
{
    // Takes in what other programs or instances wrote, so that the change below is applied to the
    // current object and does not undo theirs.
    cfg.sync();
    const QByteArray antes = bruto(cfg);
    const Limites atual = interpretar(antes);
    Configuracoes::Valores valores;
    // An unreadable value parses to an empty object, so the new one will hold at most this
    // machine; the old bytes live on only through this entry.
    if (atual.ilegivel) valores.append({ chaveDaReserva(cfg), antes });
    QJsonObject novo = atual.maquinas;
    if (valor > 0)
        novo.insert(maquina, valor);
    else
        novo.remove(maquina);
    valores.append({ chaveLimites(), bytesDosLimites(novo) });
    // Filled before the write, so the caller gets the intended object even when false is returned.
    if (resultado) *resultado = novo;
    return Configuracoes::gravar(cfg, valores, erro);
}

Figuras figuras(const Declividade::Resultado& r)
{
    Figuras f;
    f.area = r.areaTotal;
    // Class 1 is the area above the limit. For 50,000 m² with 12,500 in class 1, 37,500 is
    // accepted and pctAcima is 25; with fewer than two classes the whole area counts as accepted.
    f.acima = r.areaPorClasse.size() >= 2 ? r.areaPorClasse[1] : 0.0;
    f.aceita = f.area - f.acima;
    f.pctAcima = f.area > 0 ? f.acima / f.area * 100 : 0.0;
    f.media = r.media;
    f.maxima = r.maxima;
    return f;
}

Analise analisar(const Terreno::Mdt& terreno, const std::vector<Talhoes::Talhao>& talhoes, double limite,
    const QString& maquina)
{
    Analise a;
    std::vector<std::vector<QPointF>> aneis;
    // Sized before the threads start: each one assigns only element i, so the vector never
    // reallocates under them and needs no lock.
    a.porTalhao.resize(talhoes.size());
    for (const Talhoes::Talhao& t : talhoes)
        aneis.push_back(t.anel);
    // Each plot's grid is its own: the plots run on all cores, each filling its own row.
    // The lookup index, built here on all cores: the first lookup inside a thread would build it on one.
    Terreno::cotaEm(terreno, QPointF(), nullptr);
    Espacial::emParalelo(static_cast<int>(talhoes.size()), [&](int i) {
        a.porTalhao[i] = { talhoes[i].nome,
            Declividade::calcular(terreno, { talhoes[i].anel }, Declividade::Tema::Maquina, 0, limite, maquina) };
    });
    if (!aneis.empty())
        a.geral = Declividade::calcular(terreno, aneis, Declividade::Tema::Maquina, 0, limite, maquina);
    return a;
}

bool pontoEntraNoTerreno(double cota, const QString& camada)
{
    return cota != 0 && camada != kGrade;
}

bool camadaDeManchas(const QString& camada)
{
    return camada.startsWith(kPrefixoManchas);
}

QString camadaDaMaquina(const QString& maquina)
{
    // Machines whose names differ only in letter case share one layer.
    return QStringLiteral("ACIMA DO LIMITE - ") + maquina.toUpper();
}

Posicao posicaoDoMapa(const Declividade::Resultado& g)
{
    return { QPointF(g.x0 + g.largura / 2, g.y0 + g.altura / 2), g.largura, g.altura };
}

Posicao posicaoDaLegenda(const Declividade::Resultado& g, int pixelsLargura, int pixelsAltura)
{
    // Half the map's longer side wide, with the image's proportions, its top level with the map's
    // and a gap of 0.1 × lw at the right. A 400 × 200 map and a 100 × 150 pixel image give lw 200
    // and lh 300, centred at x0 + 520, y0 + 50.
    const double lw = 0.5 * std::max(g.largura, g.altura);
    const double lh = pixelsLargura > 0 ? lw * pixelsAltura / pixelsLargura : 0.0;
    return { QPointF(g.x0 + g.largura + 0.6 * lw, g.y0 + g.altura - 0.5 * lh), lw, lh };
}

double alturaDoQuadro(const Declividade::Resultado& g)
{
    // A longer side of 1000 gives 13.33, rounded to 13, so 6.5. Below 37.5 the rounding gives 0
    // and the clamp lifts it to 0.5.
    const double h = std::round(std::max(g.largura, g.altura) / 75) * 0.5;
    return std::clamp(h, 0.5, 50.0);
}

std::vector<QStringList> linhasDoQuadro(const std::vector<Linha>& porTalhao)
{
    std::vector<QStringList> linhas;
    double area = 0, acima = 0;
    for (const Linha& l : porTalhao) {
        const Figuras f = figuras(l.resultado);
        linhas.push_back({ l.nome, ha4(f.area), ha4(f.aceita), ha4(f.acima), Numeros::br(f.pctAcima, 1) });
        area += f.area;
        acima += f.acima;
    }
    // The percentage comes from the summed areas, not from averaging the rows: 1 of 10 ha and 9 of
    // 30 ha give 25%, not 20%.
    if (porTalhao.size() > 1) {
        linhas.push_back({ QStringLiteral("TOTAL"), ha4(area), ha4(area - acima), ha4(acima),
            Numeros::br(area > 0 ? acima / area * 100 : 0.0, 1) });
    }
    return linhas;
}

XlsxSimples::Aba planilha(const std::vector<Linha>& porTalhao, const Declividade::Resultado& geral)
{
    XlsxSimples::Aba aba;
    aba.nome = QStringLiteral("Por talhão");
    aba.cabecalho = { QStringLiteral("Talhão"), QStringLiteral("Área (ha)"), QStringLiteral("Aceita (ha)"),
        QStringLiteral("Acima do limite (ha)"), QStringLiteral("% acima"),
        QStringLiteral("Declividade média (%)"), QStringLiteral("Declividade máxima (%)") };
    for (const Linha& l : porTalhao) {
        const Figuras f = figuras(l.resultado);
        // Areas go in as hectare numbers (m² / 10000), not as the formatted text of the placed
        // table.
        aba.linhas.push_back(
            { l.nome, f.area / 10000, f.aceita / 10000, f.acima / 10000, f.pctAcima, f.media, f.maxima });
    }
    aba.linhas.push_back({});
    aba.linhas.push_back({ QStringLiteral("Máquina"), geral.maquina });
    aba.linhas.push_back({ QStringLiteral("Declividade máxima aceita (%)"), geral.limite });
    aba.linhas.push_back(
        { QStringLiteral("Declividade máxima aceita (graus)"), Declividade::paraGraus(geral.limite) });
    return aba;
}

QString comExtensaoXlsx(const QString& caminho)
{
    // "mapa.XLSX" stays as it is, while "mapa.xls" becomes "mapa.xls.xlsx".
    return caminho.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? caminho
                                                                         : caminho + QStringLiteral(".xlsx");
}

} // namespace Mecanizacao
