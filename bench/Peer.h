#pragma once
// Timing a peer program (GDAL's command-line tools) beside our code in a manual-time benchmark.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <array>

// Runs the program once and records its wall time as the iteration's; a failed run marks the
// benchmark with `erro`.
inline void rodarPeer(benchmark::State& state, const QString& programa, const QStringList& args, const char* erro)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(-1);
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    if (p.exitCode() != 0)
        state.SkipWithError(erro);
}

// The points as a CSV of x, y, z (xyz(p) gives them, shifted as the caller wants) and the OGR VRT over it
// that gdal_grid reads as the layer "pontos"; returns the VRT's path.
template <class Pontos, class Xyz>
QString pontosParaGdalGrid(const QString& pasta, const Pontos& pontos, int precisao, Xyz xyz)
{
    QFile csv(QDir(pasta).filePath(QStringLiteral("pontos.csv")));
    csv.open(QIODevice::WriteOnly);
    {
        QTextStream s(&csv);
        s.setRealNumberPrecision(precisao);
        s << "x,y,z\n";
        for (const auto& p : pontos) {
            const std::array<double, 3> v = xyz(p);
            s << v[0] << ',' << v[1] << ',' << v[2] << '\n';
        }
    }
    csv.close();
    QFile vrt(QDir(pasta).filePath(QStringLiteral("pontos.vrt")));
    vrt.open(QIODevice::WriteOnly);
    vrt.write(QStringLiteral("<OGRVRTDataSource><OGRVRTLayer name=\"pontos\"><SrcDataSource>%1</SrcDataSource>"
                             "<GeometryType>wkbPoint</GeometryType>"
                             "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                             "</OGRVRTLayer></OGRVRTDataSource>")
                  .arg(csv.fileName())
                  .toUtf8());
    vrt.close();
    return vrt.fileName();
}
