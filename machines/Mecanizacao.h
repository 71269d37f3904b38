#pragma once
// Slope for mechanization: the machines' slope limits in the settings store, the analysis of every plot
// against a machine's limit, and the figures its table, placed table, map and workbook show.

#include "formats/XlsxSimples.h"
#include "plots/Talhoes.h"
#include "terrain/Declividade.h"
#include "terrain/Terreno.h"

#include <QJsonObject>
#include <QPointF>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <vector>

namespace Mecanizacao {

// ---- Slope limits ----

QString chaveLimites(); // "VINDRA/mecLimites": compact JSON object name → percent, stored as bytes
QString chaveMaquina(); // "VINDRA/mecMaquina": the machine last chosen, trimmed
QString chaveMinimo(); // "VINDRA/mecMinimo": smallest patch drawn, m² (default 0)
QString chaveReserva(); // "VINDRA/mecLimitesReserva": an unreadable stored object, kept as it was
// The spare key an unreadable stored object goes to: chaveReserva(), then numbered from 2 (the one
// already holding it when kept before).
QString chaveDaReserva(const QSettings& cfg);

constexpr double kLimiteMaximo = 200.0; // percent

struct Limites {
    QJsonObject maquinas; // machine name → limit in percent
    bool ilegivel = false; // the stored value is there but is no JSON object
};
// The stored limits; empty when absent or unreadable.
Limites lerLimites(const QSettings& cfg);
// The limit stored under exactly `maquina`; 0 when none.
double limiteDe(const QJsonObject& limites, const QString& maquina);
// A registered name equal to `maquina` but for letter case (not equal to it); empty when none.
QString nomeParecido(const QJsonObject& limites, const QString& maquina);
// Machine names sorted case-insensitively.
QStringList nomesOrdenados(const QJsonObject& limites);
// Re-reads the stored limits, sets (valor > 0) or removes (valor <= 0) the member `maquina` and stores
// them; an unreadable stored value is copied to chaveDaReserva() first. The object as stored through
// `resultado`; false with a message when the object read back from the settings file is not the one
// written.
bool gravarLimite(
    QSettings& cfg, const QString& maquina, double valor, QJsonObject* resultado, QString* erro = nullptr);
// The compact JSON bytes of a limits object.
QByteArray bytesDosLimites(const QJsonObject& limites);

// ---- Analysis ----

struct Linha {
    QString nome;
    Declividade::Resultado resultado; // the plot's ring alone, machine scheme
};

struct Analise {
    std::vector<Linha> porTalhao;
    Declividade::Resultado geral; // all plots together; value-initialised when not ready or no plot
};

// Figures of one plot from its result.
struct Figuras {
    double area = 0; // m² with a slope value
    double acima = 0; // m² above the limit
    double aceita = 0; // area − acima
    double pctAcima = 0; // acima / area × 100 (0 without area)
    double media = 0; // percent
    double maxima = 0; // percent
};
Figuras figuras(const Declividade::Resultado& r);

// The plots' slope against `limite` for machine `maquina`; empty when there is no plot.
Analise analisar(const Terreno::Mdt& terreno, const std::vector<Talhoes::Talhao>& talhoes, double limite,
    const QString& maquina);

// Terrain points of the tool: elevation not 0 and layer other than "GRADE DE ESTAQUEAMENTO".
bool pontoEntraNoTerreno(double cota, const QString& camada);
// Whether a layer is one of the tool's patch layers ("ACIMA DO LIMITE...").
bool camadaDeManchas(const QString& camada);
// The patch layer of a machine: "ACIMA DO LIMITE - " and the name in capitals.
QString camadaDaMaquina(const QString& maquina);

// ---- Outputs ----

// Centre and size in drawing units of the map and of its legend (pixel size of the legend image).
struct Posicao {
    QPointF centro;
    double largura = 0;
    double altura = 0;
};
Posicao posicaoDoMapa(const Declividade::Resultado& geral);
Posicao posicaoDaLegenda(const Declividade::Resultado& geral, int pixelsLargura, int pixelsAltura);
// Text height of the placed table: max(largura, altura) / 75 rounded, × 0.5, within [0.5, 50].
double alturaDoQuadro(const Declividade::Resultado& geral);
// Rows of the placed table: one per plot and, with more than one plot, a TOTAL row.
std::vector<QStringList> linhasDoQuadro(const std::vector<Linha>& porTalhao);
// The "Por talhão" worksheet.
XlsxSimples::Aba planilha(const std::vector<Linha>& porTalhao, const Declividade::Resultado& geral);
// `caminho` with ".xlsx" appended unless it ends so in any letter case.
QString comExtensaoXlsx(const QString& caminho);

} // namespace Mecanizacao
