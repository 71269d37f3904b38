#pragma once
// The laboratory report of the sample farm's soil samples: the grid of one sample per 5 ha over its
// plots as the demo has them (T-04 split by the road axis into T-04 A and T-04 B), with the analyses of
// a Brazilian soil laboratory, saved as a spreadsheet program saves CSV on Windows (";" separator,
// decimal comma, Windows-1252, CR LF).

#include "plots/Talhoes.h"

#include <QString>
#include <vector>

namespace LaudoAmostras {

constexpr double kHaPorAmostra = 5.0;
// File name of the report in the samples folder.
extern const char* const kArquivo;

// The sample farm's plots after the demo's split of T-04, in drawing order.
std::vector<Talhoes::Talhao> talhoesAmostrados();

// The report's bytes.
QByteArray conteudo();

// Writes the report into the folder.
bool gerar(const QString& pasta, QString* erro = nullptr);

} // namespace LaudoAmostras
