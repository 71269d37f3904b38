#pragma once
// Timing a peer program (GDAL's command-line tools) beside our code in a manual-time benchmark.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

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
