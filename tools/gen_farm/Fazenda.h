#pragma once
// The sample farm: a deterministic drawing in UTM zone 22 south (SIRGAS 2000) with plots, discount
// areas, a stream, a road axis, survey points over a smooth relief, and the machine's elevation points
// logged along its passes.

#include "host_sim/SimDesenho.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <vector>

namespace Fazenda {

constexpr int kFuso = 22;

// Layer names of the drawing.
extern const char* const kCamadaTalhoes;
extern const char* const kCamadaApp;
extern const char* const kCamadaEstradas;
extern const char* const kCamadaReserva;
extern const char* const kCamadaCorrego;
extern const char* const kCamadaEixo;
extern const char* const kCamadaPontos;

struct Talhao {
    QString nome;
    std::vector<QPointF> anel;   // closed, in UTM metres
    QPointF rotulo;              // where its name text stands
    double rumoPassadas = 0.0;   // direction of the machine's passes, degrees from east
};

struct PontoMaquina {
    QPointF posicao;
    double cota = 0.0;
};

// Terrain elevation in metres at a UTM point.
double cota(const QPointF& p);

// The plots, in name order.
std::vector<Talhao> talhoes();

// The machine's logged points: passes 12 m apart, one point per metre, inside each plot.
std::vector<PontoMaquina> pontosDaMaquina(const std::vector<Talhao>& talhoes);

// Fills an empty drawing with the whole farm.
void montarDesenho(HostSim::SimDesenho& desenho);

// Writes fazenda.json and cotas_maquina.shp/.shx/.dbf into the folder.
bool gerar(const QString& pasta, QString* erro = nullptr);

// Writes the bytes whole into caminho or not at all; false with the message
// "Não foi possível gravar <caminho>: <erro>" in *erro.
bool gravarArquivo(const QString& caminho, const QByteArray& bytes, QString* erro = nullptr);

// Writes a PointZ shapefile set (.shp, .shx, .dbf with the numeric field "COTA") at caminhoSemExtensao.
bool gravarShapefilePontosZ(const QString& caminhoSemExtensao, const std::vector<PontoMaquina>& pontos,
                            QString* erro = nullptr);

} // namespace Fazenda
