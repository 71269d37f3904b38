#pragma once
// Timing a peer (GDAL's command-line tools, shapely) beside our code.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <array>
#include <vector>

// Runs the program once and returns its wall time in seconds; false in *ok when it failed.
inline double segundosDoPeer(const QString& programa, const QStringList& args, bool* ok)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(-1);
    const double s = t.nsecsElapsed() / 1e9;
    *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return s;
}

// Runs the program once and records its wall time as the iteration's; a failed run marks the
// benchmark with `erro`.
inline void rodarPeer(benchmark::State& state, const QString& programa, const QStringList& args, const char* erro)
{
    bool ok = false;
    state.SetIterationTime(segundosDoPeer(programa, args, &ok));
    if (!ok)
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

// shapely's side of an uncovered-area benchmark: the area of the union of `regioes` less the union of
// `coberturas`, and the seconds shapely took for it, timed inside python (polygons built from the
// coordinates, unions, difference, area; reading the input file left out). False when python3 or shapely
// fails.
inline bool areaPeloShapely(const std::vector<std::vector<QPointF>>& regioes,
                            const std::vector<std::vector<QPointF>>& coberturas, double* area, double* segundos)
{
    auto json = [](const std::vector<std::vector<QPointF>>& aneis) {
        QJsonArray a;
        for (const auto& anel : aneis) {
            QJsonArray pontos;
            for (const QPointF& p : anel)
                pontos.append(QJsonArray{p.x(), p.y()});
            a.append(pontos);
        }
        return a;
    };
    QTemporaryDir pasta;
    QFile f(pasta.filePath(QStringLiteral("entrada.json")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(QJsonObject{{"regioes", json(regioes)}, {"coberturas", json(coberturas)}})
                .toJson(QJsonDocument::Compact));
    f.close();
    static const char* const kScript = R"(
import json, sys, time
from shapely.geometry import Polygon
from shapely.ops import unary_union
dados = json.load(open(sys.argv[1]))
t = time.perf_counter()
regiao = unary_union([Polygon(a) for a in dados["regioes"]])
cobertura = unary_union([Polygon(a) for a in dados["coberturas"]])
area = regiao.difference(cobertura).area
print("%.6f %.6f" % (area, time.perf_counter() - t))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript), f.fileName()});
    p.waitForFinished(-1);
    const QStringList saida = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (p.exitCode() != 0 || saida.size() != 2)
        return false;
    *area = saida[0].toDouble();
    *segundos = saida[1].toDouble();
    return true;
}
