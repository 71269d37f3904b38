#pragma once
// Helpers shared by the tests: paths of the tree and external readers run as oracles.

#include <QString>
#include <QStringList>

namespace TestSupport {

struct Saida {
    int codigo = -1;   // exit code; -1 when the program could not start
    QString out;
    QString err;
};

// Path of a file in the source tree, from its root.
QString fonte(const QString& relativo);
// Path of a fixture under tests/fixtures.
QString fixture(const QString& nome);

// Runs a program with arguments and waits (at most timeoutMs).
Saida rodar(const QString& programa, const QStringList& args, int timeoutMs = 120000);
// Runs tests/oracles/<script> with the system python (/usr/bin/python3, which sees python3-gdal).
Saida rodarOraculo(const QString& script, const QStringList& args, int timeoutMs = 120000);
// Whether a program is on PATH (or an absolute path that exists).
bool existePrograma(const QString& programa);
// Whether the system python imports a module.
bool pythonTemModulo(const QString& modulo);

// Runs LibreOffice headless (`soffice`, or `programa`) with `args`, a profile of its own and --norestore.
// A first start can fail while LibreOffice builds its profile, so a failed run is tried once more with a
// fresh profile. `err` holds the standard error of every attempt. Test programs that call this are run
// one at a time by CTest (the "libreoffice" resource lock).
Saida rodarLibreOffice(const QStringList& args, const QString& programa = QStringLiteral("soffice"));

} // namespace TestSupport
