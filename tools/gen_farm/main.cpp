// Writes the sample farm: fazenda.json, the machine's cotas_maquina shapefile set and the soil samples'
// laboratory report.
//   vindra_gen_farm [--out <folder>]     (default: the samples/ folder of the source tree)
#include "Fazenda.h"
#include "LaudoAmostras.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString pasta = QStringLiteral(VINDRA_SAMPLES_DIR);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            pasta = args[++i];
        } else {
            std::fprintf(stderr, "uso: vindra_gen_farm [--out <pasta>]\n");
            return 2;
        }
    }
    QString erro;
    if (!Fazenda::gerar(pasta, &erro) || !LaudoAmostras::gerar(pasta, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    std::printf("%s/fazenda.json\n%s/cotas_maquina.shp .shx .dbf\n", qPrintable(pasta), qPrintable(pasta));
    std::printf("%s/%s\n", qPrintable(pasta), LaudoAmostras::kArquivo);
    return 0;
}
