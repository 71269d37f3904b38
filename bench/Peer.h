#pragma once
// Timing a peer program (GDAL's command-line tools) beside our code in a manual-time benchmark.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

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
